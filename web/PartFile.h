#pragma once

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMultiHash>
#include <QString>

namespace Shutterhoard {

enum class FlushPolicy {
    WhenReplacing, // flush to disk before the rename only when an existing file is replaced
    Never,
};

// Whether a system error (errno) is about the folder rather than about one file in it.
bool isFolderError(int error);

// A file written beside its target and renamed onto the target only by commit(), so a failed
// write never leaves a partial file or touches the old one. Where the system offers it (Linux's
// O_TMPFILE) the file has no name until it is complete, so even a killed program leaves nothing
// behind. Elsewhere it is written under a hidden ".part" name, held under an advisory lock: a part
// file that no program holds is the leftover of a run that was killed.
class PartFile final
{
public:
    explicit PartFile(const QString &targetPath);
    ~PartFile();
    Q_DISABLE_COPY_MOVE(PartFile)

    // What went wrong, once one of the calls below has answered false.
    enum class Problem {
        None,
        NameRefused, // the folder's file system cannot hold the target's name
        WriteFailed, // the part file could not be made, written or flushed
        RenameFailed,
    };

    bool open();
    bool write(const char *data, qint64 size);
    // The time the file is to carry once committed; an invalid time leaves the time of saving.
    void setModificationTime(const QDateTime &time) { m_modified = time; }
    bool commit(FlushPolicy policy);

    // The part files in a folder, under the (first characters of the) name each was for.
    static QMultiHash<QString, QString> partFilesIn(const QString &folder);
    static QString partKey(const QString &targetFileName);
    // Removes the part file unless a running program holds it; true when it was removed.
    static bool removeIfAbandoned(const QString &partPath);

    // The open file's handle, for what the system offers beyond its bytes (its owner, its mode).
    int handle() const { return m_file.handle(); }
    Problem problem() const { return m_problem; }
    QString errorString() const { return m_error; }
    // A write failure that no other file in the folder would escape: the folder is gone, full,
    // read-only or not ours.
    bool folderRefused() const { return m_folderRefused; }

private:
    bool openUnnamed(const QString &folder);
    bool flush(FlushPolicy policy);
    bool nameUnnamed(const QFileInfo &target, QString &name);
    bool fail(Problem problem, const QString &error, int systemError);
    void discard();

    QString m_targetPath;
    QFile m_file;
    bool m_committed = false;
    bool m_unnamed = false; // open without a name in the folder (O_TMPFILE)
    QDateTime m_modified;
    Problem m_problem = Problem::None;
    bool m_folderRefused = false;
    QString m_error;
};

} // namespace Shutterhoard
