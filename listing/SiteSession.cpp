/*
 * Carries a job's sign-in and site key from the pages it reads to the one API listing built with
 * them. Cookies go to the retrieval first, then a page read with them either confirms them or has
 * them dropped. The listing is made on first demand, and the csrf is kept here so that it reaches
 * the listing whichever of the two comes first.
 */
#include "SiteSession.h"

#include "JobLog.h"
#include "JobTexts.h"
#include "JobView.h"
#include "PoliteRetrieval.h"
#include "Settings.h"

#include <QUrl>

namespace Shutterhoard {

SiteSession::SiteSession(PoliteRetrieval &retrieval, JobView &view, const Settings &settings)
    : m_retrieval(retrieval)
    , m_view(view)
    , m_settings(settings)
{}

void SiteSession::signIn(QList<Cookie> cookies)
{
    // An empty list leaves nothing to await, and the retrieval is not told.
    m_signingIn = !cookies.isEmpty();
    if (m_signingIn)
        m_retrieval.signIn(std::move(cookies), {QUrl(m_settings.sitePrefix).host(),
                                                QUrl(m_settings.apiEndpoint).host()});
}

void SiteSession::settleSignIn(const ReadOutcome &page)
{
    if (m_signInSettled || !page.signedIn)
        return; // a page read without the cookies says nothing of them
    const std::optional<PageSignIn> said = scanPageSignIn(page.lines);
    if (!said)
        return; // the page says nothing of it: the next one may
    // Set for a refusal as well, so that later pages neither report it again nor sign out twice.
    m_signInSettled = true;
    if (said->signedIn) {
        qCDebug(jobLog) << "signed in";
        m_csrf = said->csrf;
        if (m_api)
            m_api->signIn(m_csrf);
        return;
    }
    m_view.addLog(JobTexts::signInRefused());
    m_retrieval.signOut();
}

ApiListing *SiteSession::api(const QHash<QString, QString> &memberNsids, const QString &keyPage)
{
    // Once made, the listing is kept: the member ids and key page of later calls are ignored.
    if (m_api)
        return m_api.get();
    if (m_siteKey.isEmpty())
        return nullptr;
    m_api = std::make_unique<ApiListing>(
        m_retrieval, m_view, m_settings.apiEndpoint, m_settings.sitePrefix,
        ApiListing::FirstPage{m_siteKey, memberNsids},
        // An expired key is renewed from the page that carried it.
        [this, keyPage](std::function<void(const QString &)> give) {
            m_retrieval.readPage(keyPage, [this, give](ReadOutcome page) {
                if (!page.ok) {
                    // An empty key tells the listing that the renewal failed.
                    give(QString());
                    return;
                }
                m_retrieval.offThread<QString>(
                    [lines = std::move(page.lines)] { return scanSiteKey(lines); },
                    [give](const QString &key) { give(key); });
            });
        });
    // The csrf may still be empty here; settleSignIn hands it over once a page gives it.
    m_api->signIn(m_csrf);
    return m_api.get();
}

} // namespace Shutterhoard
