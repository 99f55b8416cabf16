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

void followShortLink(PoliteRetrieval &retrieval, const Settings &settings, const QString &address,
                     std::function<void(const QString &landed)> landed)
{
    const QUrl shortHost(settings.shortPrefix);
    const QUrl siteHost(settings.sitePrefix);
    const RedirectRule rule{
        MaxShortLinkHops, [shortHost, siteHost](const QUrl &target) {
            const bool web = target.scheme() == u"https" || target.scheme() == u"http";
            return web && (isHostOf(target, shortHost) || isHostOf(target, siteHost));
        }};
    retrieval.readPage(address, rule, [&retrieval, &settings, address, landed](bool ok) {
        if (!ok) {
            landed(QString());
            return;
        }
        const QString page = toSitePrefixForm(
            retrieval.lastResult().address.toString(QUrl::FullyEncoded), settings.sitePrefix);
        qCDebug(jobLog).noquote() << "short link" << address << "led to" << page;
        landed(page.startsWith(settings.sitePrefix) ? page : QString());
    });
}

} // namespace Shutterhoard
