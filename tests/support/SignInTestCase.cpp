/*
 * Readies sign-in tests: a temporary folder for copied browser stores, a session bus address that
 * leads nowhere, and an album whose page and listing depend on the visitor. The album's page
 * handler looks for the session cookie, and the fake API is given the same session and token, so
 * both sides agree on who is signed in. serveMembersAlbum() uses m_api and the running site, so
 * these must be set up before it is called.
 */
#include "SignInTestCase.h"

#include "TodaysAlbum.h"

#include <QDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace Shutterhoard::Testing {

void SignInTestCase::initTestCase()
{
    // The private copies of the browsers' stores are made there, where the test sees them all.
    QVERIFY(m_temporary.isValid());
    // No desktop keyring answers: only the test's keyrings are asked.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    QVERIFY(startSite());
}

QStringList SignInTestCase::cookieCopies() const
{
    return QDir(copies()).entryList({u"cookies-*"_s}, QDir::AllEntries | QDir::Hidden);
}

SignInAccess SignInTestCase::accessIn(const QString &home,
                                      std::shared_ptr<const Keyring> keyring) const
{
    return {{home, home + u"/.config"_s}, copies(), std::move(keyring)};
}

QList<SitePhoto> SignInTestCase::serveMembersAlbum(int count)
{
    const QList<SitePhoto> photos = makePhotos(count);
    // With the default count of 5, open is 3: photos 0 to 2 are listed for everyone, 3 and 4 are
    // restricted. The count must be at least 2.
    const int open = count - 2;
    // The photo host gets the restricted photos too; what differs between visitors is the listing
    // and the page.
    servePhotos(photos);
    const QByteArray page =
        albumPage(host(), site(AlbumOgUrl), photos.mid(0, open), count, siteKey());
    // The page is built once and copied into the handler, which outlives this call. The cookie is
    // looked up in lower case, as the server stores header names.
    const auto answer = [page](const RecordedRequest &request) {
        Route route;
        route.headers = {{"Content-Type", "text/html; charset=utf-8"}};
        route.body =
            withSignIn(page, request.headers.value("cookie").contains(Session) ? Csrf : QString());
        return route;
    };
    m_server.setHandler(u'/' + AlbumPath.toUtf8(), answer);
    m_server.setHandler('/' + AlbumOgUrl.toUtf8() + '/', answer);
    m_server.setHandler('/' + AlbumOgUrl.toUtf8() + "/page2/", answer);
    m_api->setListing(AlbumMethod, AlbumId, photos.mid(0, open));
    m_api->setRestricted(AlbumMethod, AlbumId, photos.mid(open));
    m_api->setSignIn(Session, Csrf);
    return photos;
}

} // namespace Shutterhoard::Testing
