#include "PhotoFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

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
    QSaveFile file(path);
    file.setDirectWriteFallback(false); // never half a file under the name
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

bool PhotoFiles::setModified(const QString &path, const QDateTime &time) const
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) &&
           file.setFileTime(time, QFileDevice::FileModificationTime);
}

} // namespace Shutterhoard
