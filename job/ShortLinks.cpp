/*
 * Finds where a short link ends by reading it under a redirect rule and then checking the address
 * reached. The rule judges the redirect targets on the way by scheme, host and port; the callback
 * compares the final address with the whole site prefix and calls landed, on failure too.
 */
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
    // port() gives -1 when none is written, so a target that names :443 differs from a prefix
    // without a port.
    return !target.host().isEmpty() &&
           target.host().compare(prefix.host(), Qt::CaseInsensitive) == 0 &&
           target.port() == prefix.port();
}

} // namespace

void followShortLink(PoliteRetrieval &retrieval, const Settings &settings, const QString &address,
                     std::function<void(const QString &landed, ReadOutcome page)> landed)
{
    const QUrl shortHost(settings.shortPrefix);
    const QUrl siteHost(settings.sitePrefix);
    const RedirectRule rule{
        MaxShortLinkHops, [shortHost, siteHost](const QUrl &target) {
            const bool web = target.scheme() == u"https" || target.scheme() == u"http";
            return web && (isHostOf(target, shortHost) || isHostOf(target, siteHost));
        }};
    // settings is held by reference until the page arrives, so it must outlive the read; address
    // and landed are copies.
    retrieval.readPage(address, rule, [&settings, address, landed](ReadOutcome page) {
        if (!page.ok) {
            landed(QString(), std::move(page));
            return;
        }
        const QString reached =
            toSitePrefixForm(page.result.address.toString(QUrl::FullyEncoded), settings.sitePrefix);
        qCDebug(jobLog).noquote() << "short link" << address << "led to" << reached;
        landed(reached.startsWith(settings.sitePrefix) ? reached : QString(), std::move(page));
    });
}

} // namespace Shutterhoard
