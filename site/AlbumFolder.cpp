#include "AlbumFolder.h"

namespace Shutterhoard {

namespace {

bool isRefused(char32_t c)
{
    switch (c) {
    case U'/':
    case U'\\':
    case U':':
    case U'*':
    case U'?':
    case U'"':
    case U'<':
    case U'>':
    case U'|':
        return true;
    default:
        break;
    }
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate: // a lone half of a pair
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

bool isTrimmed(char32_t c)
{
    return c == U'.' || QChar::isSpace(c);
}

QList<uint> trimmed(QList<uint> name)
{
    qsizetype begin = 0;
    qsizetype end = name.size();
    while (begin < end && isTrimmed(name[begin]))
        ++begin;
    while (end > begin && isTrimmed(name[end - 1]))
        --end;
    return name.mid(begin, end - begin);
}

} // namespace

QString albumFolderName(const QString &title, const QString &albumId, const QSet<QString> &taken)
{
    QList<uint> name = title.toUcs4();
    for (uint &c : name) {
        if (isRefused(c))
            c = U'_';
    }
    name = trimmed(trimmed(name).mid(0, MaxAlbumFolderCharacters));
    QString folder =
        name.isEmpty()
            ? albumId
            : QString::fromUcs4(reinterpret_cast<const char32_t *>(name.constData()), name.size());
    if (taken.contains(folder.toCaseFolded()))
        folder += QStringLiteral(" (") + albumId + u')';
    return folder;
}

} // namespace Shutterhoard
