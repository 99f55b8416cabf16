/*
 * Trims text and judges by exact, case-sensitive comparison whether an address belongs to the
 * site; addressProblem() does not trim, so a leading space makes an address fail.
 */
#include "RequestCheck.h"

#include "JobTexts.h"

namespace Shutterhoard {

namespace {

bool isTrimmed(QChar c)
{
    return c.unicode() <= 32;
}

} // namespace

QString trimControls(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTrimmed(text[begin]))
        ++begin;
    while (end > begin && isTrimmed(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

QString addressProblem(const QString &address, const Settings &settings)
{
    const QString &prefix = settings.sitePrefix;
    if (address.left(prefix.size()) != prefix)
        return JobTexts::prefixMessage(prefix);
    // The bare folder and the placeholder have the right prefix but name no photos, so they get
    // help instead of passing.
    if (address == prefix + QStringLiteral("photos/...") ||
        address == prefix + QStringLiteral("photos/"))
        return JobTexts::addressHelpMessage(settings.examplePrefix);
    return QString();
}

} // namespace Shutterhoard
