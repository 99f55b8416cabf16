#include "AddressList.h"

#include <QFile>

#include <cstdio>

namespace Shutterhoard {

namespace {

AddressList refused(const QString &path, const QString &why)
{
    return AddressList{{}, QStringLiteral("Cannot read addresses from \"%1\": %2.").arg(path, why)};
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
    for (const QByteArray &line : bytes.split('\n')) {
        const QString address = QString::fromUtf8(line).trimmed();
        if (address.isEmpty() || address.startsWith(u'#'))
            continue;
        if (list.addresses.size() == AddressList::MaxAddresses)
            return refused(
                path,
                QStringLiteral("it holds more than %1 addresses").arg(AddressList::MaxAddresses));
        list.addresses.append(address);
    }
    if (list.addresses.isEmpty())
        return refused(path, QStringLiteral("it holds no address"));
    return list;
}

} // namespace Shutterhoard
