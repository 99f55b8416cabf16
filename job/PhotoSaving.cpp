/*
 * Plain text rules for one photo: which address an attempt fetches, which file name the address
 * gives and what the user is shown. The results depend on the arguments and fixed texts alone, so
 * an attempt's address can be worked out again whenever it is needed.
 */
#include "PhotoSaving.h"

#include "PhotoHarvest.h"

namespace Shutterhoard {

namespace {

QString replacedOnce(QString text, const QString &from, const QString &to)
{
    const qsizetype at = text.indexOf(from);
    if (at >= 0)
        text.replace(at, from.size(), to);
    return text;
}

const QString OriginalEnding = QStringLiteral("_o.jpg");

} // namespace

QString attemptAddress(const QString &photo, int attempt)
{
    if (attempt < 2 || attempt > 8)
        return photo;
    // The table is walked backwards: attempt 2 reads index 7 and attempt 8 index 1, so index 0 is
    // not used here.
    const char16_t code = PhotoSizeSuffixes[std::size_t(9 - attempt)];
    return replacedOnce(photo, OriginalEnding,
                        u'_' + QString(QChar(code)) + QStringLiteral(".jpg"));
}

QString photoFileName(const QString &photo)
{
    qsizetype start = photo.size();
    while (start > 0) {
        const QChar c = photo[start - 1];
        if (c == u'/' || c == u'\\' || c == u':')
            break;
        --start;
    }
    return replacedOnce(photo.mid(start), OriginalEnding, QStringLiteral(".jpg"));
}

bool isUsableFileName(const QString &name)
{
    // photoFileName() gives an empty name for an address that ends in "/", and can leave "." or
    // "..", which stand for folders.
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(QChar(u'\0'));
}

QString downloadingPhotoLine(const QString &fileName)
{
    return QStringLiteral("Downloading photo (") +
           replacedOnce(fileName, QStringLiteral(".jpg"), QString()) + u')';
}

QString overwriteQuestion(const QString &fileName)
{
    return QStringLiteral("The file \"") + fileName +
           QStringLiteral("\" already exists. Do you want to overwrite it?\r\n\r\n"
                          "[Yes] to overwrite, [No] to skip, [Cancel] to stop;");
}

} // namespace Shutterhoard
