#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTest>

#include <sys/stat.h>

namespace Shutterhoard::Testing {

inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Bytes that begin as a JPEG file does, so a photo transfer takes them.
inline QByteArray jpeg(const QByteArray &text)
{
    return QByteArray("\xFF\xD8\xFF\xE0") + text;
}

// The permission bits of what stands at path (0700, 0600, …); -1 when nothing does.
inline int fileMode(const QString &path)
{
    struct stat status = {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 0777)
                                                                     : -1;
}

// Every entry of a folder, hidden ones included, so a stray part file shows.
inline QStringList folderEntries(const QString &path)
{
    return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Whether the running process holds a file in the folder that has data in it: a photo under
// way, named or not (an unnamed file shows in /proc as "<folder>/#<inode> (deleted)").
inline bool holdsFileWithData(qint64 pid, const QString &folder)
{
    const QDir handles(QStringLiteral("/proc/%1/fd").arg(pid));
    const QString inFolder = QDir(folder).canonicalPath() + u'/';
    for (const QString &handle : handles.entryList(QDir::AllEntries | QDir::System)) {
        const QFileInfo link(handles.filePath(handle));
        if (link.symLinkTarget().startsWith(inFolder) && link.size() > 0)
            return true;
    }
    return false;
}

} // namespace Shutterhoard::Testing
