#include "PhotoFiles.h"

#include "PartFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace Shutterhoard {

bool PhotoFiles::fileExists(const QString &path) const
{
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

bool PhotoFiles::canReplace(const QString &path) const
{
    const QFileInfo info(path);
    // Replacing renames over the file, which needs a writable folder; a read-only file is
    // respected as the user's wish to keep it.
    return QFileInfo(info.absolutePath()).isWritable() && info.isWritable();
}

bool PhotoFiles::makeFolder(const QString &path) const
{
    QDir().mkdir(path);
    return QFileInfo(path).isDir();
}

bool PhotoFiles::isTakenByNonFile(const QString &path) const
{
    // A symlink is replaced like a file, never followed.
    const QFileInfo info(path);
    return !info.isSymLink() && info.exists() && !info.isFile();
}

bool PhotoFiles::writeWhole(const QString &path, const QByteArray &bytes) const
{
    // A link may point out of the folder, and a name that holds no file is not ours to take.
    const QFileInfo info(path);
    if (info.isSymLink() || (info.exists() && !info.isFile()))
        return false;
    m_abandonedParts.removeFor(path);
    // The part file is unnamed where the system offers it, else one the clean-up above knows;
    // a new file is not flushed to the disk, which would cost more than the writing itself.
    PartFile part(path);
    return part.open() && part.write(bytes.constData(), bytes.size()) &&
           part.commit(FlushPolicy::WhenReplacing);
}

bool PhotoFiles::setModified(const QString &path, const QDateTime &time) const
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) &&
           file.setFileTime(time, QFileDevice::FileModificationTime);
}

} // namespace Shutterhoard
