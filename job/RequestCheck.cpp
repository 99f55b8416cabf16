#include "RequestCheck.h"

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

QString prefixMessage(const Settings &settings)
{
    return QStringLiteral("Flickr URL should start with \"%1\".").arg(settings.sitePrefix);
}

QString addressHelpMessage(const Settings &settings)
{
    const QString &example = settings.examplePrefix;
    return QStringLiteral("Please input a Flickr URL. This software supports the following web "
                          "address type:\r\n"
                          "\r\n") +
           QStringLiteral("1. By user name or ID: ") + example + QStringLiteral("photos/...\r\n") +
           QStringLiteral("2. By set: ") + example + QStringLiteral("photos/.../set/...\r\n") +
           QStringLiteral("3. By tags: ") + example + QStringLiteral("photos/.../tags/...\r\n") +
           QStringLiteral("4. By favorites: ") + example + QStringLiteral("photos/.../favorites/");
}

QString addressProblem(const QString &address, const Settings &settings)
{
    const QString &prefix = settings.sitePrefix;
    if (address.left(prefix.size()) != prefix)
        return prefixMessage(settings);
    if (address == prefix + QStringLiteral("photos/...") ||
        address == prefix + QStringLiteral("photos/"))
        return addressHelpMessage(settings);
    return QString();
}

} // namespace Shutterhoard
