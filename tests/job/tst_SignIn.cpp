/*
 * Downloads a partly restricted album from a local fake site with a good, a missing and a stale
 * session cookie, and reads cookies back from throwaway cookies.txt files and Firefox homes. For
 * the downloads, serveMembersAlbum gives the page handler and the fake API the same session and
 * csrf, so saved files, log lines and recorded request headers tell where the cookie went and
 * whether it was accepted. The reading tests need no album; they call readSignIn directly and
 * compare the cookies and the problem text. Each table of rows comes from the slot of the same
 * name ending in _data, and init runs anew before every row.
 */
#include "FakeWindow.h"
#include "ListingTestCase.h"
#include "PhotoFiles.h"
#include "PhotoHost.h"
#include "SignInSources.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace Shutterhoard;
using namespace Shutterhoard::Testing;
using namespace Qt::StringLiterals;

namespace {

const QString AlbumId = u"72157720000000001"_s;
const QString AlbumMethod = u"flickr.photosets.getPhotos"_s;
// Built from AlbumId, as OgUrl is, so both must stay below it: constants of one file are
// initialised in the order they are written.
const QString Gallery = u"photos/someone/albums/"_s + AlbumId;
const QString OgUrl = u"photos/someone/sets/"_s + AlbumId;
// The whole name=value pair as it stands in a Cookie header. It must agree with the name and
// default value in sessionCookie, or the signed-in row would be answered as signed out.
const QByteArray Session = "cookie_session=s3cr3t-session";
// The & and # are there to test encoding: put unescaped into an address, the value would be cut at
// the & and the # would begin the fragment.
const QString Csrf = u"1765000000:csrf&value#1"_s;
constexpr std::chrono::milliseconds WaitSecond(10);

// With the default value this is the cookie the fake site accepts; another value keeps the right
// name and host but fails the match against Session.
Cookie sessionCookie(const QByteArray &value = "s3cr3t-session")
{
    Cookie cookie;
    cookie.domain = u"127.0.0.1"_s;
    cookie.name = "cookie_session";
    cookie.value = value;
    return cookie;
}

// A Firefox profile under a home of its own: profiles.ini and a cookies.sqlite made as Firefox
// makes them.
class FirefoxHome
{
public:
    QString home() const { return m_home.path(); }
    // Relative Path entries of profiles.ini count from this same folder, so a name such as
    // efgh.work leads to the same place in both.
    QString profile(const QString &folder) const
    {
        return m_home.path() + u"/.mozilla/firefox/"_s + folder;
    }
    void writeProfiles(const QByteArray &ini)
    {
        QDir().mkpath(m_home.path() + u"/.mozilla/firefox"_s);
        writeFile(m_home.path() + u"/.mozilla/firefox/profiles.ini"_s, ini);
    }
    // The cookies table as Firefox has it, or of the shape given.
    void writeCookies(const QString &folder, const QList<QStringList> &rows,
                      const QString &table = u"CREATE TABLE moz_cookies (id INTEGER PRIMARY KEY, "
                                             u"originAttributes TEXT, name TEXT, value TEXT, "
                                             u"host TEXT, path TEXT, expiry INTEGER, "
                                             u"lastAccessed INTEGER, creationTime INTEGER, "
                                             u"isSecure INTEGER, isHttpOnly INTEGER)"_s)
    {
        // SQLite creates a missing database file but not a missing folder, so the folder comes
        // first.
        QDir().mkpath(profile(folder));
        {
            // The inner block ends the lives of db and query before removeDatabase runs; Qt warns
            // of a connection still in use if a handle outlives it.
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"writer"_s);
            db.setDatabaseName(profile(folder) + u"/cookies.sqlite"_s);
            QVERIFY(db.open());
            QSqlQuery query(db);
            QVERIFY(query.exec(table));
            for (const QStringList &row : rows) {
                // A row holds name, value, host, path and expiry in this order, and isSecure is
                // fixed at 0. The table given must have these columns unless rows is empty, in
                // which case no insert is prepared.
                query.prepare(u"INSERT INTO moz_cookies (name, value, host, path, expiry, "
                              u"isSecure) VALUES (?, ?, ?, ?, ?, 0)"_s);
                // The expiry is bound as text too; the column's INTEGER type makes SQLite store it
                // as a number.
                for (const QString &value : row)
                    query.addBindValue(value);
                QVERIFY(query.exec());
            }
        }
        // Frees the connection name, since one test may write two profiles, one after the other.
        QSqlDatabase::removeDatabase(u"writer"_s);
    }

private:
    // Deletes the whole home when the object goes, so a FirefoxHome must outlive the reading of
    // it.
    QTemporaryDir m_home;
};

// The work profile stands before the default one on purpose: a reader that merely took the first
// profile section would open efgh.work and return "two" where "one" is expected.
const QByteArray DefaultProfiles = "[Install4F96D1932A9F858E]\nDefault=abcd.default-release\n\n"
                                   "[Profile1]\nName=work\nIsRelative=1\nPath=efgh.work\n\n"
                                   "[Profile0]\nName=default-release\nIsRelative=1\n"
                                   "Path=abcd.default-release\nDefault=1\n";

} // namespace

// Galleries only members see, through the browser's own sign-in: the cookies go to the site's
// pages and API only, the API's calls carry the page's csrf, and no secret is ever shown.
class TestSignIn : public ListingTestCase
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void signIn_data();
    void signIn();
    void cookiesGoNowhereElse();
    void cookiesFiles_data();
    void cookiesFiles();
    void firefoxProfiles_data();
    void firefoxProfiles();

private:
    // An album of five: three for everyone, two restricted; its page shows the three, and says
    // the visitor is signed in when the session cookie came with it.
    QList<SitePhoto> serveMembersAlbum();
};

// A failure here keeps the test functions from running at all.
void TestSignIn::initTestCase()
{
    QVERIFY(startSite());
}

// Runs before every data row as well as every plain test; a failure skips that row's test body.
void TestSignIn::init()
{
    QVERIFY(startListing());
}

QList<SitePhoto> TestSignIn::serveMembersAlbum()
{
    const QList<SitePhoto> photos = makePhotos(5);
    servePhotos(photos);
    // Three of the five photos are on the page, but it gives the total as five, which is where
    // "Found 3 of 5 photos." gets its numbers.
    const QByteArray page = albumPage(host(), site(OgUrl), photos.mid(0, 3), 5, siteKey());
    // The page is captured by value because the server calls the handler long after this function
    // has returned.
    const auto answer = [page](const RecordedRequest &request) {
        Route route;
        route.headers = {{"Content-Type", "text/html; charset=utf-8"}};
        // The csrf is put in only when the header holds the exact Session pair. A stale cookie
        // therefore gets the same page as no cookie at all.
        route.body =
            withSignIn(page, request.headers.value("cookie").contains(Session) ? Csrf : QString());
        return route;
    };
    // The album's own address, its canonical one and page 2 share one handler. Page 2 repeats the
    // same three photos, so walking to it adds nothing and the other two can come only from the
    // API.
    m_server.setHandler(u'/' + Gallery.toUtf8(), answer);
    m_server.setHandler('/' + OgUrl.toUtf8() + '/', answer);
    m_server.setHandler('/' + OgUrl.toUtf8() + "/page2/", answer);
    m_api->setListing(AlbumMethod, AlbumId, photos.mid(0, 3));
    m_api->setRestricted(AlbumMethod, AlbumId, photos.mid(3));
    // The API gets the same pair the page handler works with; if they differed, a csrf taken from
    // the page would not fit the API.
    m_api->setSignIn(Session, Csrf);
    return photos;
}

void TestSignIn::signIn_data()
{
    QTest::addColumn<QList<Cookie>>("cookies");
    QTest::addColumn<bool>("whole");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("signed in: the album whole")
        << QList<Cookie>{sessionCookie()} << true << QStringList();
    // Without a cookie the two restricted photos stay out, and the log says so.
    QTest::newRow("signed out: as today")
        << QList<Cookie>() << false << QStringList{u"Found 3 of 5 photos."_s};
    // This is the one row with two lines, and signIn relies on that to know when the refusal line
    // is due.
    QTest::newRow("a stale cookie: told, then signed out")
        << QList<Cookie>{sessionCookie("expired-on-the-site")} << false
        << QStringList{u"The site did not accept the sign-in; going on signed out."_s,
                       u"Found 3 of 5 photos."_s};
}

void TestSignIn::signIn()
{
    QFETCH(QList<Cookie>, cookies);
    QFETCH(bool, whole);
    QFETCH(QStringList, lines);
    const QList<SitePhoto> photos = serveMembersAlbum();
    FakeWindow window(site(Gallery), folder());
    window.setCookies(cookies);
    const PhotoFiles files;
    const JobSummary summary = window.press(m_service, files, m_settings, WaitSecond);
    QVERIFY2(summary.end == JobSummary::End::Done, qPrintable(window.messageTexts().join(u'\n')));
    // All five photos when the sign-in holds, otherwise just the first three.
    QCOMPARE(folderEntries(folder()), savedNames(whole ? photos : photos.mid(0, 3)));
    for (const QString &line : lines)
        QVERIFY2(window.log().contains(line), qPrintable(window.log().join(u'\n')));
    // The refusal is told exactly once for the stale cookie and not at all in the other rows,
    // whose line counts are 0 and 1.
    QCOMPARE(window.log().count(u"The site did not accept the sign-in; going on signed out."_s),
             lines.size() > 1 ? 1 : 0);
    // The first call must already carry the csrf from the page. Full decoding is needed for the
    // comparison, as the & and # would otherwise stay percent-encoded.
    const QUrlQuery &call = m_api->calls().first();
    QCOMPARE(call.queryItemValue(u"csrf"_s, QUrl::FullyDecoded), whole ? Csrf : QString());
    QCOMPARE(call.queryItemValue(u"hermes"_s), whole ? u"1"_s : QString());
    // The cookies went with the first page, and on only while the site took them.
    const QList<RecordedRequest> requests = m_server.requests();
    // The first request is judged apart: a stale cookie still goes out with it, because only the
    // answer shows that the site does not take it.
    QCOMPARE(requests.first().headers.contains("cookie"), !cookies.isEmpty());
    // From the second request on, a cookie is expected only in the accepted row and not on photos.
    // The stale row thus proves that the cookie is dropped after one try.
    for (const RecordedRequest &request : requests.mid(1)) {
        const bool api = request.path.startsWith(FakeApi::Path);
        const bool photo = request.path.startsWith("/live/");
        QCOMPARE(request.headers.contains("cookie"), whole && !photo);
        // Each later request must be of a known kind, so a new sort of request fails here until
        // someone decides whether cookies belong on it.
        QVERIFY(api || photo || request.path.contains("albums") || request.path.contains("sets"));
    }
}

// Photos and a redirect to another host go without the cookies; no log line shows a secret.
void TestSignIn::cookiesGoNowhereElse()
{
    serveMembersAlbum();
    FakeWindow window(site(Gallery), folder());
    window.setCookies({sessionCookie()});
    const PhotoFiles files;
    const JobSummary summary = window.press(m_service, files, m_settings, WaitSecond);
    QVERIFY2(summary.end == JobSummary::End::Done, qPrintable(window.messageTexts().join(u'\n')));
    for (const RecordedRequest &request : m_server.requests()) {
        if (request.path.startsWith("/live/"))
            QVERIFY(!request.headers.contains("cookie"));
    }
    // Looks through both the log and the message texts. The word csrf is the parameter's name as
    // well as part of its value, so a logged API address would be caught by either.
    const QString shown = window.linesAsLogged().join(u'\n') + window.messageTexts().join(u'\n');
    QVERIFY(!shown.contains(u"s3cr3t"_s));
    QVERIFY(!shown.contains(u"csrf"_s));
}

void TestSignIn::cookiesFiles_data()
{
    QTest::addColumn<QByteArray>("file"); // empty: no file at all
    QTest::addColumn<int>("cookies");
    // A line of the Netscape format has seven fields parted by tabs: host, subdomains too, path,
    // secure, expiry, name and value. An expiry of 0 marks a session cookie.
    const QByteArray site = "127.0.0.1\tFALSE\t/\tFALSE\t0\tcookie_session\ts3cr3t-session\n";
    QTest::newRow("a file with the site's cookie") << "# Netscape HTTP Cookie File\n" + site << 1;
    // A readable file without a cookie for the site counts as a problem, just as a missing file
    // does.
    QTest::newRow("only other sites' cookies")
        << QByteArray(".example.com\tTRUE\t/\tFALSE\t0\tother\t1\n") << 0;
    QTest::newRow("no such file") << QByteArray() << 0;
}

void TestSignIn::cookiesFiles()
{
    QFETCH(QByteArray, file);
    QFETCH(int, cookies);
    const QString path = folder() + u"/cookies.txt"_s;
    if (!file.isEmpty())
        writeFile(path, file);
    const SignInRead read =
        readSignIn({SignInSource::Kind::CookiesFile, path}, m_settings.sitePrefix);
    QCOMPARE(read.cookies.size(), cookies);
    // Either cookies or a problem is expected: with no cookie the text names the path, with one it
    // is empty.
    QCOMPARE(read.problem,
             cookies ? QString() : u"Cannot read the sign-in from \""_s + path + u"\"."_s);
}

void TestSignIn::firefoxProfiles_data()
{
    QTest::addColumn<QString>("shape");
    QTest::addColumn<QString>("profileName");
    QTest::addColumn<QStringList>("values"); // of the cookies read; empty: refused
    QTest::newRow("the default profile") << u"default"_s << QString() << QStringList{u"one"_s};
    QTest::newRow("a profile by its name") << u"default"_s << u"work"_s << QStringList{u"two"_s};
    QTest::newRow("a database Firefox holds locked")
        << u"locked"_s << QString() << QStringList{u"one"_s};
    QTest::newRow("a profile outside the home") << u"outside"_s << QString() << QStringList();
    QTest::newRow("a link to a database elsewhere") << u"link"_s << QString() << QStringList();
    QTest::newRow("a corrupt database") << u"corrupt"_s << QString() << QStringList();
    // The database is sound and opens well here, but its single cookie belongs to another host.
    QTest::newRow("no cookie of the site") << u"empty"_s << QString() << QStringList();
    QTest::newRow("a newer schema") << u"schema"_s << QString() << QStringList();
    QTest::newRow("no Firefox") << u"none"_s << QString() << QStringList();
}

void TestSignIn::firefoxProfiles()
{
    QFETCH(QString, shape);
    QFETCH(QString, profileName);
    QFETCH(QStringList, values);
    FirefoxHome firefox;
    // Written ahead of the site's cookie in the default profile; as read_values must equal just
    // "one", this row has to be filtered out by host.
    const QStringList other{u"other"_s, u"1"_s, u".example.com"_s, u"/"_s, u"0"_s};
    const auto site = [](const QString &value) {
        return QStringList{u"cookie_session"_s, value, u"127.0.0.1"_s, u"/"_s,
                           u"4102444800000"_s}; // milliseconds, as Firefox writes them now
    };
    // Declared out here so that the folder still exists when readSignIn runs; inside the branch it
    // would be deleted at the closing brace.
    std::unique_ptr<QTemporaryDir> elsewhere;
    if (shape == u"outside") {
        elsewhere = std::make_unique<QTemporaryDir>();
        firefox.writeProfiles("[Profile0]\nName=x\nIsRelative=0\nPath=" +
                              elsewhere->path().toUtf8() + "\nDefault=1\n");
    } else if (shape != u"none") {
        firefox.writeProfiles(DefaultProfiles);
    }
    // Both profiles get a database with a value of its own, so "one" or "two" shows which was
    // opened.
    if (shape == u"default" || shape == u"locked") {
        firefox.writeCookies(u"abcd.default-release"_s, {other, site(u"one"_s)});
        firefox.writeCookies(u"efgh.work"_s, {site(u"two"_s)});
    } else if (shape == u"link") {
        QTemporaryDir target;
        QDir().mkpath(firefox.profile(u"abcd.default-release"_s));
        writeFile(target.filePath(u"cookies.sqlite"_s), "x");
        QVERIFY(QFile::link(target.filePath(u"cookies.sqlite"_s),
                            firefox.profile(u"abcd.default-release"_s) + u"/cookies.sqlite"_s));
    } else if (shape == u"corrupt") {
        // The file has the right name and some length but lacks the header SQLite looks for, so it
        // fails as a database and not as a missing file.
        QDir().mkpath(firefox.profile(u"abcd.default-release"_s));
        writeFile(firefox.profile(u"abcd.default-release"_s) + u"/cookies.sqlite"_s,
                  QByteArray(4096, 'x'));
    } else if (shape == u"empty") {
        firefox.writeCookies(u"abcd.default-release"_s, {other});
    } else if (shape == u"schema") {
        // This table lacks isSecure and originAttributes among others, and no rows are given
        // because the insert in writeCookies names isSecure.
        firefox.writeCookies(u"abcd.default-release"_s, {},
                             u"CREATE TABLE moz_cookies (id INTEGER PRIMARY KEY, "
                             u"name TEXT, value TEXT, host TEXT, path TEXT, expiry INTEGER)"_s);
    }
    // Firefox running: its database locked against every writer and reader that locks.
    QSqlDatabase locker;
    // Locked only after writeCookies has closed its own connection. The transaction belongs to the
    // connection, not to the passing query, so it stays open while locker does, through the read
    // below.
    if (shape == u"locked") {
        locker = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"locker"_s);
        locker.setDatabaseName(firefox.profile(u"abcd.default-release"_s) + u"/cookies.sqlite"_s);
        QVERIFY(locker.open());
        QVERIFY(QSqlQuery(locker).exec(u"BEGIN EXCLUSIVE"_s));
    }
    const SignInRead read = readSignIn({SignInSource::Kind::Firefox, profileName},
                                       m_settings.sitePrefix, firefox.home());
    QStringList read_values;
    for (const Cookie &cookie : read.cookies)
        read_values.append(QString::fromLatin1(cookie.value));
    QCOMPARE(read_values, values);
    QCOMPARE(read.problem.isEmpty(), !values.isEmpty());
    // Seconds are expected though the database holds milliseconds: 4102444800000 / 1000 =
    // 4102444800.
    if (!values.isEmpty())
        QCOMPARE(read.cookies.first().expires, 4102444800);
    else
        QVERIFY(read.problem.startsWith(u"Cannot read the sign-in from \""_s));
    // Closing ends the transaction, and assigning an empty handle drops the last reference; only
    // then can the connection be removed without a warning.
    if (locker.isValid()) {
        locker.close();
        locker = QSqlDatabase();
        QSqlDatabase::removeDatabase(u"locker"_s);
    }
}

QTEST_GUILESS_MAIN(TestSignIn)
#include "tst_SignIn.moc"
