#include "PhotoFiles.h"

#include "PartFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace Shutterhoard {

namespace {

#ifdef Q_OS_UNIX
// The part file becomes the old one's: first its owner and group, as a change of owner may
// clear permission bits, then its permissions.
PhotoFiles::Replacement takeOwnership(int handle, const FileOwnership &old)
{
    struct stat status = {};
    if (::fstat(handle, &status) != 0)
        return PhotoFiles::Replacement::Failed;
    if ((status.st_uid != old.owner || status.st_gid != old.group) &&
        ::fchown(handle, old.owner, old.group) != 0 && status.st_uid != old.owner)
        return PhotoFiles::Replacement::OwnerRefused;
    return ::fchmod(handle, old.permissions) == 0 ? PhotoFiles::Replacement::Done
                                                  : PhotoFiles::Replacement::Failed;
}
#endif

} // namespace

bool PhotoFiles::fileExists(const QString &path) const
{
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

bool PhotoFiles::canReplace(const QString &path) const
{
    const QFileInfo info(path);
    // Replacing renames over the file, which needs a writable folder; a read-only file is
    // respected as the user's wish to keep it, also by a process that may write it all the same.
    constexpr QFile::Permissions Writable =
        QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    return QFileInfo(info.absolutePath()).isWritable() && info.isWritable() &&
           (info.permissions() & Writable);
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

FileAtPath PhotoFiles::readFile(const QString &path, qint64 maxBytes) const
{
    FileAtPath at;
    const QFileInfo info(path);
    if (!info.isSymLink() && !info.exists())
        return at;
    at.kind = FileAtPath::Kind::NotAFile;
    QFile file;
#ifdef Q_OS_UNIX
    // Not through a link that came meanwhile, and never waiting on a pipe.
    const int handle =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (handle < 0) {
        if (errno != ELOOP && !info.isSymLink() && info.isFile())
            at.kind = FileAtPath::Kind::Unreadable; // a file the user keeps from us
        return at;
    }
    struct stat status = {};
    if (::fstat(handle, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(handle);
        return at;
    }
    at.ownership = FileOwnership{status.st_uid, status.st_gid, uint(status.st_mode & 0777)};
    if (!file.open(handle, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(handle);
        at.kind = FileAtPath::Kind::Unreadable;
        return at;
    }
#else
    if (info.isSymLink() || !info.isFile())
        return at;
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly)) {
        at.kind = FileAtPath::Kind::Unreadable;
        return at;
    }
#endif
    at.bytes = file.read(maxBytes + 1);
    const bool whole = at.bytes.size() <= maxBytes && file.error() == QFileDevice::NoError;
    at.kind = whole ? FileAtPath::Kind::File : FileAtPath::Kind::Unreadable;
    if (!whole)
        at.bytes.clear();
    return at;
}

bool PhotoFiles::writeWhole(const QString &path, const QByteArray &bytes) const
{
    return write(path, bytes, nullptr) == Replacement::Done;
}

PhotoFiles::Replacement PhotoFiles::replaceKeeping(const QString &path, const QByteArray &bytes,
                                                   const FileOwnership &old) const
{
    return write(path, bytes, &old);
}

PhotoFiles::Replacement PhotoFiles::write(const QString &path, const QByteArray &bytes,
                                          const FileOwnership *keep) const
{
    // A link may point out of the folder, and a name that holds no file is not ours to take.
    const QFileInfo info(path);
    if (info.isSymLink() || (info.exists() && !info.isFile()))
        return Replacement::Failed;
    m_abandonedParts.removeFor(path);
    // The part file is unnamed where the system offers it, else one the clean-up above knows;
    // a new file is not flushed to the disk, which would cost more than the writing itself.
    PartFile part(path);
    if (!part.open() || !part.write(bytes.constData(), bytes.size()))
        return Replacement::Failed;
#ifdef Q_OS_UNIX
    if (keep) {
        if (const Replacement taken = takeOwnership(part.handle(), *keep);
            taken != Replacement::Done)
            return taken;
    }
#else
    Q_UNUSED(keep);
#endif
    return part.commit(FlushPolicy::WhenReplacing) ? Replacement::Done : Replacement::Failed;
}

bool PhotoFiles::setModified(const QString &path, const QDateTime &time) const
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) &&
           file.setFileTime(time, QFileDevice::FileModificationTime);
}

} // namespace Shutterhoard
