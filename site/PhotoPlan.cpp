/*
 * Works out, for one photo, which addresses to try in which order and under which file name each
 * would be saved. planPhoto is the entry: a photo with listed sizes gets one attempt per size,
 * while one known only by its address gets PhotoAttempts variants of it, made by swapping the size
 * ending. Names meant for display go through loggedName, and isUsableFileName refuses a file name
 * that loggedName would change.
 */
#include "PhotoPlan.h"

#include "PhotoAddress.h"

#include <QUrl>

#include <algorithm>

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
constexpr QStringView PhotoExtensions[] = {u".jpg", u".jpeg", u".png", u".gif"};

} // namespace

QString attemptAddress(const QString &photo, int attempt)
{
    // Attempts count from 1, so attempt 1 reads the first entry.
    const char16_t code = AttemptSizes.at(std::size_t(attempt - 1));
    if (code == 0)
        return photo;
    // With the code b, "12_ab_o.jpg" becomes "12_ab_b.jpg". An address without "_o.jpg" comes back
    // unchanged.
    return replacedOnce(photo, OriginalEnding,
                        u'_' + QString(QChar(code)) + QStringLiteral(".jpg"));
}

QString photoFileName(const QString &photo)
{
    // Walks back to the last separator: "a/12_ab_o.jpg" gives "12_ab.jpg". An address ending in a
    // separator gives an empty name, which isUsableFileName refuses.
    qsizetype start = photo.size();
    while (start > 0) {
        const QChar c = photo[start - 1];
        if (c == u'/' || c == u'\\' || c == u':')
            break;
        --start;
    }
    return replacedOnce(photo.mid(start), OriginalEnding, QStringLiteral(".jpg"));
}

QString listedFileName(const QString &name, const QString &address)
{
    // Taking the path drops the query, so "12_ab.png?x=1" still ends in png. The views below point
    // into this string, which must outlive them.
    const QString path = QUrl(address).path();
    const QStringView last = QStringView(path).mid(path.lastIndexOf(u'/') + 1);
    const qsizetype dot = last.lastIndexOf(u'.');
    const QStringView extension = dot < 0 ? QStringView() : last.mid(dot + 1);
    const bool plain =
        !extension.isEmpty() && extension.size() <= 5 && isAsciiLettersAndDigits(extension);
    return name + u'.' + (plain ? extension.toString() : QStringLiteral("jpg"));
}

PhotoPlan planPhoto(const QString &photo, const ListedPhoto &listing)
{
    PhotoPlan plan;
    if (!listing.sizes.isEmpty()) {
        plan.name = loggedName(listing.name); // the extension is known only once one is saved
        plan.atSiteLimit = listing.atSiteLimit;
        for (const QString &size : listing.sizes) {
            // Built from the name as listed, not the cleaned one, so a control character in it
            // makes the attempt unusable. Each size may have its own extension and is judged by
            // itself.
            const QString fileName = listedFileName(listing.name, size);
            plan.attempts.append({size, fileName, isUsableFileName(fileName)});
        }
        return plan;
    }
    const QString fileName = photoFileName(photo);
    plan.name = photoName(fileName);
    const bool usable = isUsableFileName(fileName);
    for (int attempt = 1; attempt <= PhotoAttempts; ++attempt)
        plan.attempts.append({attemptAddress(photo, attempt), fileName, usable});
    return plan;
}

bool isUsableFileName(const QString &name)
{
    // No hidden file, nothing a log line or a terminal would read as layout, photo files only.
    if (name.isEmpty() || name.startsWith(u'.') || loggedName(name) != name)
        return false;
    return std::any_of(
        std::begin(PhotoExtensions), std::end(PhotoExtensions),
        [&name](QStringView extension) { return name.endsWith(extension, Qt::CaseInsensitive); });
}

QString photoName(const QString &fileName)
{
    // Only ".jpg" is cut: "12_ab.jpg" shows as "12_ab", "12_ab.png" stays whole.
    return loggedName(replacedOnce(fileName, QStringLiteral(".jpg"), QString()));
}

QString loggedName(const QString &name)
{
    QString shown;
    shown.reserve(name.size());
    // Goes by whole code points, since the halves of a surrogate pair would not show the category
    // of the character they form.
    for (const char32_t c : name.toUcs4()) {
        switch (QChar::category(c)) {
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            shown += QChar(QChar::ReplacementCharacter);
            break;
        default:
            shown += QString::fromUcs4(&c, 1);
        }
    }
    return shown;
}

} // namespace Shutterhoard
