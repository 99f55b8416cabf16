#include "ShortLinks.h"

#include "GalleryAddress.h"
#include "JobLog.h"
#include "PoliteRetrieval.h"
#include "Retrieval.h"
#include "Settings.h"

#include <QUrl>

namespace Shutterhoard {

namespace {

// The same host, on the same port (none named: the scheme's own).
bool isHostOf(const QUrl &target, const QUrl &prefix)
{
    return !target.host().isEmpty() &&
           target.host().compare(prefix.host(), Qt::CaseInsensitive) == 0 &&
           target.port() == prefix.port();
}

} // namespace

QString followShortLink(PoliteRetrieval &retrieval, const Settings &settings,
                        const QString &address, QStringList &lines)
{
    const QUrl shortHost(settings.shortPrefix);
    const QUrl siteHost(settings.sitePrefix);
    const RedirectRule rule{
        MaxShortLinkHops, [&](const QUrl &target) {
            const bool web = target.scheme() == u"https" || target.scheme() == u"http";
            return web && (isHostOf(target, shortHost) || isHostOf(target, siteHost));
        }};
    if (!retrieval.readPage(address, lines, rule))
        return QString();
    const QString landed = toSitePrefixForm(
        retrieval.lastResult().address.toString(QUrl::FullyEncoded), settings.sitePrefix);
    qCDebug(jobLog).noquote() << "short link" << address << "led to" << landed;
    if (!landed.startsWith(settings.sitePrefix))
        return QString();
    return landed;
}

} // namespace Shutterhoard
