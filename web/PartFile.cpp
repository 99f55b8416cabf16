#include "PartFile.h"

#include "WebLog.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace Shutterhoard {

namespace {

constexpr int MaxNameAttempts = 16;
// Keeps the part name within the usual 255-byte limit even for long target names.
constexpr int MaxEmbeddedNameLength = 64;

const QString PartEnding = QStringLiteral(".part");

QString partCandidate(const QFileInfo &target)
{
    const QString suffix = QString::number(QRandomGenerator::global()->generate64(), 36);
    return target.absolutePath() + QLatin1Char('/') + QLatin1Char('.') +
           PartFile::partKey(target.fileName()) + QLatin1Char('.') + suffix + PartEnding;
}

// Taken without waiting; a lock that another open file holds refuses.
bool lockExclusively(int handle)
{
#ifdef Q_OS_UNIX
    return ::flock(handle, LOCK_EX | LOCK_NB) == 0;
#else
    Q_UNUSED(handle);
    return false; // no advisory locks: a part file is never taken for abandoned
#endif
}

// A name the folder's file system cannot hold is refused before anything is transferred.
bool fitsFileSystem(const QFileInfo &target)
{
    const qsizetype length = QFile::encodeName(target.fileName()).size();
#ifdef Q_OS_UNIX
    const long limit =
        ::pathconf(QFile::encodeName(target.absolutePath()).constData(), _PC_NAME_MAX);
    return length <= (limit > 0 ? limit : 255);
#else
    return length <= 255;
#endif
}

bool flushToDisk(QFile &file)
{
    if (!file.flush())
        return false;
#ifdef Q_OS_UNIX
    return ::fdatasync(file.handle()) == 0;
#else
    return true;
#endif
}

} // namespace

PartFile::PartFile(const QString &targetPath)
    : m_targetPath(targetPath)
{}

PartFile::~PartFile()
{
    discard();
}

bool PartFile::open()
{
    const QFileInfo target(m_targetPath);
    if (m_targetPath.isEmpty() || target.fileName().isEmpty() || !fitsFileSystem(target))
        return fail(Problem::NameRefused, QString(), 0);
    if (openUnnamed(target.absolutePath()))
        return true;
    int openError = 0;
    for (int attempt = 0; attempt < MaxNameAttempts; ++attempt) {
        m_file.setFileName(partCandidate(target));
        if (m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
            lockExclusively(m_file.handle()); // released when the file is closed
            return true;
        }
        openError = errno;
        if (openError != EEXIST)
            break; // not a name clash: the folder cannot take the file
    }
    const QString error = m_file.errorString();
    m_file.setFileName(QString());
    return fail(Problem::WriteFailed, error, openError);
}

QString PartFile::partKey(const QString &targetFileName)
{
    return targetFileName.left(MaxEmbeddedNameLength);
}

QMultiHash<QString, QString> PartFile::partFilesIn(const QString &folder)
{
    QMultiHash<QString, QString> parts;
    const QDir directory(folder);
    const QStringList names = directory.entryList({QStringLiteral(".*") + PartEnding},
                                                  QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        // ".<name>.<suffix>.part"
        const QString inner = name.mid(1, name.size() - 1 - PartEnding.size());
        const qsizetype dot = inner.lastIndexOf(u'.');
        if (dot > 0)
            parts.insert(inner.left(dot), directory.filePath(name));
    }
    return parts;
}

bool PartFile::removeIfAbandoned(const QString &partPath)
{
    QFile part(partPath);
    if (!part.open(QIODevice::ReadOnly) || !lockExclusively(part.handle()))
        return false;
    return part.remove();
}

bool PartFile::write(const char *data, qint64 size)
{
    return m_file.write(data, size) == size ||
           fail(Problem::WriteFailed, m_file.errorString(), errno);
}

bool isFolderError(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
    case ENOENT:
    case ENOTDIR:
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return true;
    default:
        return false;
    }
}

bool PartFile::fail(Problem problem, const QString &error, int systemError)
{
    m_folderRefused = problem == Problem::WriteFailed && isFolderError(systemError);
    m_problem = problem;
    m_error = error;
    return false;
}

bool PartFile::openUnnamed(const QString &folder)
{
#if defined(Q_OS_LINUX) && defined(O_TMPFILE)
    // The file is named at the end through its /proc link: linking the handle itself needs a
    // privilege programs do not have.
    static const bool handlesHaveLinks = QFileInfo(QStringLiteral("/proc/self/fd")).isDir();
    if (!handlesHaveLinks)
        return false;
    const int handle =
        ::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (handle < 0)
        return false; // not offered by this file system, or refused: a named part file tells
    if (!m_file.open(handle, QIODevice::WriteOnly | QIODevice::Unbuffered,
                     QFileDevice::AutoCloseHandle)) {
        ::close(handle);
        return false;
    }
    m_unnamed = true;
    return true;
#else
    Q_UNUSED(folder);
    return false;
#endif
}

bool PartFile::flush(FlushPolicy policy)
{
    const bool replacing = QFileInfo::exists(m_targetPath);
    const bool flushed =
        policy == FlushPolicy::WhenReplacing && replacing ? flushToDisk(m_file) : m_file.flush();
    return flushed || fail(Problem::WriteFailed, m_file.errorString(), errno);
}

// Gives the complete unnamed file a name in its folder: its target's, when no file has that name
// (linking refuses an existing name), so not even a killed program leaves a hidden name
// behind; else a unique hidden name, to be renamed over the file it replaces.
bool PartFile::nameUnnamed(const QFileInfo &target, QString &name)
{
#if defined(Q_OS_LINUX) && defined(O_TMPFILE)
    const QByteArray handleLink = "/proc/self/fd/" + QByteArray::number(m_file.handle());
    const auto link = [&handleLink](const QString &path) {
        return ::linkat(AT_FDCWD, handleLink.constData(), AT_FDCWD,
                        QFile::encodeName(path).constData(), AT_SYMLINK_FOLLOW) == 0;
    };
    if (link(m_targetPath)) {
        name = m_targetPath;
        return true;
    }
    for (int attempt = 0; errno == EEXIST && attempt < MaxNameAttempts; ++attempt) {
        name = partCandidate(target);
        if (link(name))
            return true;
    }
    const int linkError = errno;
    return fail(Problem::WriteFailed, QString::fromLocal8Bit(std::strerror(linkError)), linkError);
#else
    Q_UNUSED(target);
    Q_UNUSED(name);
    return false;
#endif
}

bool PartFile::commit(FlushPolicy policy)
{
    if (!m_file.isOpen())
        return fail(Problem::WriteFailed, QStringLiteral("not open"), 0);
    if (!flush(policy))
        return false;
    // Not being able to keep the host's time costs the photo nothing.
    if (m_modified.isValid() && !m_file.setFileTime(m_modified, QFileDevice::FileModificationTime))
        qCDebug(webLog).noquote() << "the host's time not set on" << m_targetPath << ":"
                                  << m_file.errorString();
    QString partName = m_file.fileName();
    if (m_unnamed && !nameUnnamed(QFileInfo(m_targetPath), partName))
        return false;
    m_file.close();
    if (m_file.error() != QFileDevice::NoError) {
        fail(Problem::WriteFailed, m_file.errorString(), errno);
        if (m_unnamed)
            QFile::remove(partName); // the name was given now: no file had it before
        return false;
    }
    if (partName == m_targetPath) {
        m_committed = true; // linked straight under its name
        return true;
    }
    // std::filesystem::rename replaces an existing target in one step on every platform.
    std::error_code error;
    std::filesystem::rename(QFileInfo(partName).filesystemFilePath(),
                            QFileInfo(m_targetPath).filesystemFilePath(), error);
    m_committed = !error;
    if (!m_committed && m_unnamed)
        QFile::remove(partName);
    return m_committed ||
           fail(Problem::RenameFailed, QString::fromStdString(error.message()), error.value());
}

void PartFile::discard()
{
    if (m_committed)
        return;
    if (m_unnamed)
        m_file.close(); // an unnamed file is gone with its last handle
    else if (!m_file.fileName().isEmpty())
        m_file.remove();
}

} // namespace Shutterhoard
