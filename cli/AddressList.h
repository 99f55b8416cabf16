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
    QList<qsizetype> lines; // each address's line in the file, from 1
    QString source;         // the file as its name was given, or "standard input"
    QString problem;        // why the file was refused; empty when it was read
};

// Reads the file at path, or standard input for "-"; a file too large, with too many addresses
// or that is no text is refused whole.
AddressList readAddressList(const QString &path);

// The problem of an address of the run (its number of count), named by its number and, when it
// was read from a list, by its line there (from 1; 0: given on the command line):
// "Address 3 (line 2 of list.txt): <problem>". The only address of a run, given on the command
// line, needs no name.
QString addressProblem(const QString &problem, qsizetype number, qsizetype count,
                       qsizetype line = 0, const QString &source = {});

} // namespace Shutterhoard
