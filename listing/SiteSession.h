#pragma once

#include "ApiListing.h"
#include "SignIn.h"

#include <QHash>
#include <QString>

#include <memory>

namespace Shutterhoard {

class JobView;
class PoliteRetrieval;
struct ReadOutcome;
struct Settings;

// What one job learns of the site as it reads it: whether the site took the browser's sign-in,
// the key its pages carry, and the API's listing made with that key, one for the whole job so
// that its calls keep their pace across galleries.
class SiteSession final
{
public:
    SiteSession(PoliteRetrieval &retrieval, JobView &view, const Settings &settings);
    Q_DISABLE_COPY_MOVE(SiteSession)

    // The browser's sign-in the job read: its cookies go with the site's pages and the API's
    // calls from now on.
    void signIn(QList<Cookie> cookies);
    // The first page read with the cookies that tells whether the site took them settles the
    // sign-in: signed in, the API's calls carry its csrf; signed out, the cookies go no further.
    void settleSignIn(const ReadOutcome &page);
    // Cookies were given, and no page has yet told whether the site takes them.
    bool awaitsSignIn() const { return m_signingIn && !m_signInSettled; }
    // The site's key is still to be looked for on a page: no listing is made yet.
    bool wantsKey() const { return !m_api; }
    // keyPage: the page that carried it, read again when the key has expired.
    void takeKey(const QString &key, const QString &keyPage)
    {
        m_siteKey = key;
        m_keyPage = keyPage;
    }
    // The API's listing, made from the key taken last, which keyPage carries; null without a key.
    ApiListing *api(const QHash<QString, QString> &memberNsids, const QString &keyPage);
    ApiListing *api() const { return m_api.get(); }
    // The listing for a video's streams, made where none was needed before; null without a key.
    ApiListing *videoApi() { return api({}, m_keyPage); }

private:
    PoliteRetrieval &m_retrieval;
    JobView &m_view;
    const Settings &m_settings;
    bool m_signingIn = false;
    bool m_signInSettled = false;
    QString m_csrf;
    QString m_siteKey;
    QString m_keyPage;
    std::unique_ptr<ApiListing> m_api;
};

} // namespace Shutterhoard
