#pragma once

#include "AbandonedParts.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

namespace Shutterhoard {

// Whose a file is, and what its owner, its group and the others may do with it.
struct FileOwnership
{
    uint owner = 0;
    uint group = 0;
    uint permissions = 0; // the mode's nine bits
};

// What stands at a path a file of the program's is to be written to, never read through a link.
struct FileAtPath
{
    enum class Kind {
        Nothing,
        File,       // a regular file, its bytes read
        Unreadable, // a regular file that cannot be read, or larger than asked for
        NotAFile,   // a link, a folder, a device: left alone
    };
    Kind kind = Kind::Nothing;
    QByteArray bytes;
    std::optional<FileOwnership> ownership; // a regular file's, where the system tells it
};

// What photo saving asks of the files in the output folder; a test hands in its own answers.
class PhotoFiles
{
public:
    virtual ~PhotoFiles() = default;

    virtual bool fileExists(const QString &path) const;
    // Whether an existing file at path may be replaced by a new copy: not one made read-only.
    virtual bool canReplace(const QString &path) const;
    // Whether something that no photo replaces (a folder, a device) stands at path.
    virtual bool isTakenByNonFile(const QString &path) const;
    // Makes the folder at path unless one stands there; whether one stands there now.
    virtual bool makeFolder(const QString &path) const;
    // What stands at path, with the bytes of a regular file of at most maxBytes.
    virtual FileAtPath readFile(const QString &path, qint64 maxBytes) const;
    // Writes the bytes into a file of their own beside path, named path only once complete (and,
    // when it replaces a file, on the disk first); false leaves whatever stood at path as it was.
    // Only a regular file is replaced: never a link, nor what it points to.
    virtual bool writeWhole(const QString &path, const QByteArray &bytes) const;
    enum class Replacement {
        Done,
        Failed,       // nothing written
        OwnerRefused, // the process may not give the new file the old one's owner: none written
    };
    // As writeWhole, the new file taking the old one's owner and group (a group the process may
    // not give stays the process's) and its permissions.
    virtual Replacement replaceKeeping(const QString &path, const QByteArray &bytes,
                                       const FileOwnership &old) const;
    // Gives the file at path the time as its modification time.
    virtual bool setModified(const QString &path, const QDateTime &time) const;

private:
    Replacement write(const QString &path, const QByteArray &bytes,
                      const FileOwnership *keep) const;

    // The part files that killed runs left for the files written here, each folder read once.
    mutable AbandonedParts m_abandonedParts;
};

} // namespace Shutterhoard
