#include "PhotoFiles.h"

#include <QDir>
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

} // namespace Shutterhoard
