#include "AddressList.h"

#include <QFile>

#include <cstdio>

namespace Shutterhoard {

namespace {

AddressList refused(const QString &path, const QString &why)
{
    AddressList list;
    list.problem = QStringLiteral("Cannot read addresses from \"%1\": %2.").arg(path, why);
    return list;
}

} // namespace

AddressList readAddressList(const QString &path)
{
    QFile file;
    const bool opened = path == u"-" ? file.open(stdin, QIODevice::ReadOnly)
                                     : (file.setFileName(path), file.open(QIODevice::ReadOnly));
    if (!opened)
        return refused(path, file.errorString());
    // One byte more than the bound tells a file that is too large without reading it all.
    const QByteArray bytes = file.read(AddressList::MaxBytes + 1);
    if (bytes.size() > AddressList::MaxBytes)
        return refused(path, QStringLiteral("it is larger than 16 MiB"));
    if (bytes.contains('\0'))
        return refused(path, QStringLiteral("it is no text"));
    AddressList list;
    list.source = path == u"-" ? QStringLiteral("standard input") : path;
    qsizetype number = 0;
    for (const QByteArray &line : bytes.split('\n')) {
        ++number;
        const QString address = QString::fromUtf8(line).trimmed();
        if (address.isEmpty() || address.startsWith(u'#'))
            continue;
        if (list.addresses.size() == AddressList::MaxAddresses)
            return refused(
                path,
                QStringLiteral("it holds more than %1 addresses").arg(AddressList::MaxAddresses));
        list.addresses.append(address);
        list.lines.append(number);
    }
    if (list.addresses.isEmpty())
        return refused(path, QStringLiteral("it holds no address"));
    return list;
}

QString addressProblem(const QString &problem, qsizetype number, qsizetype count, qsizetype line,
                       const QString &source)
{
    if (line == 0 && count == 1)
        return problem;
    const QString address = QStringLiteral("Address %1").arg(number);
    if (line == 0)
        return address + QStringLiteral(": ") + problem;
    return QStringLiteral("%1 (line %2 of %3): %4").arg(address).arg(line).arg(source, problem);
}

} // namespace Shutterhoard
