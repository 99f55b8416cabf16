#include "PhotoFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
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
    const QFileInfo info(path);
    if (info.exists() || info.isSymLink()) {
        // Replacing: the new copy is on the disk before it takes the old one's name.
        QSaveFile file(path);
        file.setDirectWriteFallback(false); // never half a file under the name
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() &&
               file.commit();
    }
    // A new file loses nothing if the machine stops before it is on the disk: no flush, which
    // would cost more than the writing itself.
    QFile part(info.absolutePath() + QStringLiteral("/.") + info.fileName() + u'.' +
               QString::number(QRandomGenerator::global()->generate64(), 36));
    if (!part.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    const bool written = part.write(bytes) == bytes.size() && part.flush();
    part.close();
    // The name is taken only by a whole file, and never from one that came meanwhile.
    if (written && part.rename(path))
        return true;
    part.remove();
    return false;
}

bool PhotoFiles::setModified(const QString &path, const QDateTime &time) const
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) &&
           file.setFileTime(time, QFileDevice::FileModificationTime);
}

} // namespace Shutterhoard
