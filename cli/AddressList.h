#pragma once

#include <QString>
#include <QStringList>

namespace Shutterhoard {

// The addresses of an input file, one a line; blank lines and "#" comments are passed over.
struct AddressList
{
    static constexpr qint64 MaxBytes = 16 * 1024 * 1024;
    static constexpr qsizetype MaxAddresses = 10000;

    QStringList addresses;
    QString problem; // why the file was refused; empty when it was read
};

// Reads the file at path, or standard input for "-"; a file too large, with too many addresses
// or that is no text is refused whole.
AddressList readAddressList(const QString &path);

} // namespace Shutterhoard
