#include "BrowserStores.h"
#include "FakeWindow.h"
#include "ListingTestCase.h"
#include "PhotoFiles.h"
#include "PhotoHost.h"
#include "SignInSources.h"
#include "TestFiles.h"
#include "TodaysAlbum.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <QTest>
#include <limits>

#include <fcntl.h>
#include <unistd.h>

using namespace Shutterhoard;
using namespace Shutterhoard::Testing;
using namespace Qt::StringLiterals;

namespace {

const QByteArray Session = "cookie_session=s3cr3t-session";
const QString Csrf = u"1765000000:csrf&value#1"_s;
constexpr std::chrono::milliseconds WaitSecond(10);
const QByteArray KeyringPassword = "k3yr1ng-only";

bool goOn()
{
    return true;
}

Cookie sessionCookie(const QByteArray &value = "s3cr3t-session")
{
    Cookie cookie;
    cookie.domain = u"127.0.0.1"_s;
    cookie.name = "cookie_session";
    cookie.value = value;
    return cookie;
}

// A Firefox profile under a home of its own: profiles.ini and a cookies.sqlite made as Firefox
// makes them, in the folder of the home given (where a new Firefox puts them by default).
class FirefoxHome
{
public:
    explicit FirefoxHome(const QString &root = u".config/mozilla/firefox"_s)
        : m_root(root)
    {}
    QString home() const { return m_home.path(); }
    QString firefox() const { return m_home.path() + u'/' + m_root; }
    QString profile(const QString &folder) const { return firefox() + u'/' + folder; }
    void writeProfiles(const QByteArray &ini)
    {
        QDir().mkpath(firefox());
        writeFile(firefox() + u"/profiles.ini"_s, ini);
    }
    // The cookies table as Firefox has it, or of the shape given; rows of name, value, host,
    // path, expiry and originAttributes.
    void writeCookies(const QString &folder, const QList<QVariantList> &rows,
                      const QString &table = u"CREATE TABLE moz_cookies (id INTEGER PRIMARY KEY, "
                                             u"originAttributes TEXT NOT NULL DEFAULT '', "
                                             u"name TEXT, value TEXT, "
                                             u"host TEXT, path TEXT, expiry INTEGER, "
                                             u"lastAccessed INTEGER, creationTime INTEGER, "
                                             u"isSecure INTEGER, isHttpOnly INTEGER)"_s)
    {
        QDir().mkpath(profile(folder));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"writer"_s);
            db.setDatabaseName(profile(folder) + u"/cookies.sqlite"_s);
            QVERIFY(db.open());
            QSqlQuery query(db);
            QVERIFY(query.exec(table));
            for (const QVariantList &row : rows) {
                query.prepare(u"INSERT INTO moz_cookies (name, value, host, path, expiry, "
                              u"originAttributes, isSecure) VALUES (?, ?, ?, ?, ?, ?, 0)"_s);
                for (const QVariant &value : row)
                    query.addBindValue(value);
                QVERIFY2(query.exec(), qPrintable(query.lastError().text()));
            }
        }
        QSqlDatabase::removeDatabase(u"writer"_s);
    }

private:
    QTemporaryDir m_home;
    QString m_root;
};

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

    void signIn_data();
    void signIn();
    void cookiesGoNowhereElse();
    void signInHoldsAcrossAShortLink();
    void cookiesFiles_data();
    void cookiesFiles();
    void firefoxProfiles_data();
    void firefoxProfiles();
    void chromiumProfiles_data();
    void chromiumProfiles();
    void realBrowsers_data();
    void realBrowsers();
    void slowSignIn_data();
    void slowSignIn();
    void storeCopiesArePrivate();
    void largeStoreInLittleMemory();

private:
    QStringList cookieCopies() const;
    QString copies() const { return m_temporary.path() + u"/copies"_s; }
    SignInAccess
    accessIn(const QString &home,
             std::shared_ptr<const Keyring> keyring = std::make_shared<GivenKeyring>()) const
    {
        return {{home, home + u"/.config"_s}, copies(), std::move(keyring)};
    }
    QTemporaryDir m_temporary;
    // An album of five (or the count): all but two for everyone, two restricted; its page shows
    // the open ones, and says the visitor is signed in when the session cookie came with it.
    QList<SitePhoto> serveMembersAlbum(int count = 5);
};

void TestSignIn::initTestCase()
{
    // The private copies of the browsers' stores are made there, where the test sees them all.
    QVERIFY(m_temporary.isValid());
    // No desktop keyring answers: only the test's keyrings are asked.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    QVERIFY(startSite());
}

QStringList TestSignIn::cookieCopies() const
{
    return QDir(copies()).entryList({u"cookies-*"_s}, QDir::AllEntries | QDir::Hidden);
}

QList<SitePhoto> TestSignIn::serveMembersAlbum(int count)
{
    const QList<SitePhoto> photos = makePhotos(count);
    const int open = count - 2;
    servePhotos(photos);
    const QByteArray page =
        albumPage(host(), site(AlbumOgUrl), photos.mid(0, open), count, siteKey());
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

void TestSignIn::signIn_data()
{
    QTest::addColumn<QList<Cookie>>("cookies");
    QTest::addColumn<bool>("whole");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("signed in: the album whole")
        << QList<Cookie>{sessionCookie()} << true << QStringList();
    QTest::newRow("signed out: as today")
        << QList<Cookie>() << false << QStringList{u"Found 3 of 5 photos."_s};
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
    FakeWindow window(site(AlbumPath), folder());
    window.setCookies(cookies);
    const PhotoFiles files;
    const JobSummary summary = window.press(m_service, files, m_settings, WaitSecond);
    QVERIFY2(summary.end == JobSummary::End::Done, qPrintable(window.messageTexts().join(u'\n')));
    QCOMPARE(folderEntries(folder()), savedNames(whole ? photos : photos.mid(0, 3)));
    for (const QString &line : lines)
        QVERIFY2(window.log().contains(line), qPrintable(window.log().join(u'\n')));
    QCOMPARE(window.log().count(u"The site did not accept the sign-in; going on signed out."_s),
             lines.size() > 1 ? 1 : 0);
    const QUrlQuery &call = m_api->calls().first();
    QCOMPARE(call.queryItemValue(u"csrf"_s, QUrl::FullyDecoded), whole ? Csrf : QString());
    QCOMPARE(call.queryItemValue(u"hermes"_s), whole ? u"1"_s : QString());
    // The cookies went with the first page, and on only while the site took them.
    const QList<RecordedRequest> requests = m_server.requests();
    QCOMPARE(requests.first().headers.contains("cookie"), !cookies.isEmpty());
    for (const RecordedRequest &request : requests.mid(1)) {
        const bool api = request.path.startsWith(FakeApi::Path);
        const bool photo = request.path.startsWith("/live/");
        QCOMPARE(request.headers.contains("cookie"), whole && !photo);
        QVERIFY(api || photo || request.path.contains("albums") || request.path.contains("sets"));
    }
}

// Photos and a redirect to another host go without the cookies; no log line shows a secret.
void TestSignIn::cookiesGoNowhereElse()
{
    serveMembersAlbum();
    FakeWindow window(site(AlbumPath), folder());
    window.setCookies({sessionCookie()});
    const PhotoFiles files;
    const JobSummary summary = window.press(m_service, files, m_settings, WaitSecond);
    QVERIFY2(summary.end == JobSummary::End::Done, qPrintable(window.messageTexts().join(u'\n')));
    for (const RecordedRequest &request : m_server.requests()) {
        if (request.path.startsWith("/live/"))
            QVERIFY(!request.headers.contains("cookie"));
    }
    const QString shown = window.linesAsLogged().join(u'\n') + window.messageTexts().join(u'\n');
    QVERIFY(!shown.contains(u"s3cr3t"_s));
    QVERIFY(!shown.contains(u"csrf"_s));
}

// A short link's own host gets no cookies, as on the site; the page it leads to is read with
// them and settles the sign-in, so the album is saved whole.
void TestSignIn::signInHoldsAcrossAShortLink()
{
    const QList<SitePhoto> photos = serveMembersAlbum();
    Settings settings = m_settings;
    settings.shortPrefix = m_server.url(u"/short/"_s).replace(u"127.0.0.1"_s, u"localhost"_s);
    // It leads to the gallery's own first page, which the walk takes as read.
    m_server.redirect("/short/aHsm", site(AlbumOgUrl + u'/'));
    FakeWindow window(settings.shortPrefix + u"aHsm"_s, folder());
    window.setCookies({sessionCookie()});
    const PhotoFiles files;
    const JobSummary summary = window.press(m_service, files, settings, WaitSecond);
    QVERIFY2(summary.end == JobSummary::End::Done, qPrintable(window.messageTexts().join(u'\n')));
    QCOMPARE(folderEntries(folder()), savedNames(photos));
    QCOMPARE(m_api->calls().first().queryItemValue(u"csrf"_s, QUrl::FullyDecoded), Csrf);
    const RecordedRequest &link = m_server.requests().first();
    QCOMPARE(link.path, QByteArray("/short/aHsm"));
    QVERIFY(!link.headers.contains("cookie"));
    QVERIFY(!window.log().contains(u"The site did not accept the sign-in; going on signed out."_s));
}

void TestSignIn::cookiesFiles_data()
{
    QTest::addColumn<QByteArray>("file"); // empty: no file at all
    QTest::addColumn<int>("cookies");
    const QByteArray site = "127.0.0.1\tFALSE\t/\tFALSE\t0\tcookie_session\ts3cr3t-session\n";
    QTest::newRow("a file with the site's cookie") << "# Netscape HTTP Cookie File\n" + site << 1;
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
    const SignInRead read = readSignIn({SignInSource::Kind::CookiesFile, path},
                                       m_settings.sitePrefix, accessIn(folder()), goOn);
    QCOMPARE(read.cookies.size(), cookies);
    QCOMPARE(read.problem,
             cookies ? QString() : u"Cannot read the sign-in from \""_s + path + u"\"."_s);
}

void TestSignIn::firefoxProfiles_data()
{
    QTest::addColumn<QString>("root"); // where profiles.ini is, under the home
    QTest::addColumn<QString>("shape");
    QTest::addColumn<QString>("profileName");
    QTest::addColumn<QStringList>("values"); // of the cookies read; empty: refused
    QTest::addColumn<qint64>("expires");     // of the first
    const QString xdg = u".config/mozilla/firefox"_s;
    const QStringList one{u"one"_s};
    const qint64 y2100 = 4102444800;
    QTest::newRow("the default profile, where a new Firefox puts it")
        << xdg << u"default"_s << QString() << one << y2100;
    QTest::newRow("an older install's ~/.mozilla")
        << u".mozilla/firefox"_s << u"default"_s << QString() << one << y2100;
    QTest::newRow("the snap's") << u"snap/firefox/common/.mozilla/firefox"_s << u"default"_s
                                << QString() << one << y2100;
    QTest::newRow("the Flatpak's") << u".var/app/org.mozilla.firefox/config/mozilla/firefox"_s
                                   << u"default"_s << QString() << one << y2100;
    QTest::newRow("a profile by its name")
        << xdg << u"default"_s << u"work"_s << QStringList{u"two"_s} << y2100;
    QTest::newRow("no install default: the default profile")
        << xdg << u"no install"_s << QString() << one << y2100;
    QTest::newRow("containers and partitions passed over")
        << xdg << u"containers"_s << QString() << one << y2100;
    QTest::newRow("a cookie only in the write-ahead log, Firefox running")
        << xdg << u"wal"_s << QString() << QStringList{u"fresh"_s} << y2100;
    QTest::newRow("a write-ahead log cut short: the database's own")
        << xdg << u"cut wal"_s << QString() << one << y2100;
    QTest::newRow("a database Firefox holds locked")
        << xdg << u"locked"_s << QString() << one << y2100;
    QTest::newRow("an expiry beyond any number: no expiry")
        << xdg << u"far"_s << QString() << QStringList{u"far"_s}
        << std::numeric_limits<qint64>::max();
    QTest::newRow("a profile outside the home")
        << xdg << u"outside"_s << QString() << QStringList() << qint64(0);
    QTest::newRow("a link to a database elsewhere")
        << xdg << u"link"_s << QString() << QStringList() << qint64(0);
    QTest::newRow("a corrupt database")
        << xdg << u"corrupt"_s << QString() << QStringList() << qint64(0);
    QTest::newRow("a database of a GiB")
        << xdg << u"huge"_s << QString() << QStringList() << qint64(0);
    QTest::newRow("no cookie of the site")
        << xdg << u"empty"_s << QString() << QStringList() << qint64(0);
    QTest::newRow("a newer schema")
        << xdg << u"schema"_s << QString() << QStringList() << qint64(0);
    QTest::newRow("no Firefox") << xdg << u"none"_s << QString() << QStringList() << qint64(0);
}

void TestSignIn::firefoxProfiles()
{
    QFETCH(QString, root);
    QFETCH(QString, shape);
    QFETCH(QString, profileName);
    QFETCH(QStringList, values);
    QFETCH(qint64, expires);
    FirefoxHome firefox(root);
    const QString profile = firefox.profile(u"abcd.default-release"_s);
    const QString database = profile + u"/cookies.sqlite"_s;
    const QVariantList other{u"other"_s, u"1"_s, u".example.com"_s, u"/"_s, 0, u""_s};
    const auto site = [](const QString &value, const QString &origin = u""_s) {
        return QVariantList{u"cookie_session"_s,   value, u"127.0.0.1"_s, u"/"_s,
                            qint64(4102444800000), origin}; // milliseconds, as Firefox writes
    };
    std::unique_ptr<QTemporaryDir> elsewhere;
    if (shape == u"outside") {
        elsewhere = std::make_unique<QTemporaryDir>();
        firefox.writeProfiles("[Profile0]\nName=x\nIsRelative=0\nPath=" +
                              elsewhere->path().toUtf8() + "\nDefault=1\n");
    } else if (shape == u"no install") {
        firefox.writeProfiles(DefaultProfiles.mid(DefaultProfiles.indexOf("[Profile1]")));
    } else if (shape != u"none") {
        firefox.writeProfiles(DefaultProfiles);
    }
    if (shape == u"default" || shape == u"locked" || shape == u"no install" ||
        shape == u"cut wal") {
        firefox.writeCookies(u"abcd.default-release"_s, {other, site(u"one"_s)});
        firefox.writeCookies(u"efgh.work"_s, {site(u"two"_s)});
    } else if (shape == u"containers") {
        firefox.writeCookies(u"abcd.default-release"_s,
                             {site(u"container"_s, u"^userContextId=1"_s),
                              site(u"partitioned"_s, u"^partitionKey=%28http%2Cexample.com%29"_s),
                              site(u"one"_s)});
    } else if (shape == u"far") {
        QVariantList far = site(u"far"_s);
        far[4] = 1e20;
        firefox.writeCookies(u"abcd.default-release"_s, {far});
    } else if (shape == u"link") {
        QTemporaryDir target;
        QDir().mkpath(profile);
        writeFile(target.filePath(u"cookies.sqlite"_s), "x");
        QVERIFY(QFile::link(target.filePath(u"cookies.sqlite"_s), database));
    } else if (shape == u"corrupt") {
        QDir().mkpath(profile);
        writeFile(database, QByteArray(4096, 'x'));
    } else if (shape == u"huge") {
        firefox.writeCookies(u"abcd.default-release"_s, {site(u"one"_s)});
        QFile file(database);
        QVERIFY(file.resize(qint64(1) << 30)); // sparse: no GiB is written
    } else if (shape == u"empty") {
        firefox.writeCookies(u"abcd.default-release"_s, {other});
    } else if (shape == u"schema") {
        firefox.writeCookies(u"abcd.default-release"_s, {},
                             u"CREATE TABLE moz_cookies (id INTEGER PRIMARY KEY, "
                             u"name TEXT, value TEXT, host TEXT, path TEXT, expiry INTEGER)"_s);
    }
    if (shape == u"cut wal")
        writeFile(database + u"-wal"_s, QByteArray::fromHex("377f0682002de218") + "cut");
    // Firefox running: its database locked, or its newest rows still in the write-ahead log.
    QSqlDatabase running;
    if (shape == u"locked" || shape == u"wal") {
        if (shape == u"wal")
            firefox.writeCookies(u"abcd.default-release"_s, {});
        running = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"running"_s);
        running.setDatabaseName(database);
        QVERIFY(running.open());
        QSqlQuery query(running);
        if (shape == u"locked") {
            QVERIFY(query.exec(u"BEGIN EXCLUSIVE"_s));
        } else {
            QVERIFY(query.exec(u"PRAGMA journal_mode=WAL"_s));
            QVERIFY(query.exec(u"INSERT INTO moz_cookies (name, value, host, path, expiry, "
                               u"originAttributes) VALUES ('cookie_session', 'fresh', "
                               u"'127.0.0.1', '/', 4102444800000, '')"_s));
            QVERIFY(QFileInfo(database + u"-wal"_s).size() > 0);
        }
    }
    const QStringList copiesBefore = cookieCopies();
    const SignInRead read = readSignIn({SignInSource::Kind::Browser, profileName},
                                       m_settings.sitePrefix, accessIn(firefox.home()), goOn);
    QStringList readValues;
    for (const Cookie &cookie : read.cookies)
        readValues.append(QString::fromLatin1(cookie.value));
    QCOMPARE(readValues, values);
    QCOMPARE(read.problem.isEmpty(), !values.isEmpty());
    if (!values.isEmpty())
        QCOMPARE(read.cookies.first().expires, expires);
    else
        QVERIFY(read.problem.startsWith(u"Cannot read the sign-in from \""_s));
    QCOMPARE(cookieCopies(), copiesBefore);
    if (running.isValid()) {
        running.close();
        running = QSqlDatabase();
        QSqlDatabase::removeDatabase(u"running"_s);
    }
}

void TestSignIn::chromiumProfiles_data()
{
    QTest::addColumn<QString>("shape");
    QTest::addColumn<QString>("profileName");
    QTest::addColumn<QStringList>("values"); // of the cookies read; empty: refused
    QTest::addColumn<QString>("problem");    // after the profile's folder; empty: read
    const QStringList one{u"one"_s};
    const QString unread = u"Cannot read the sign-in from \"%1/Default/Cookies\"."_s;
    QTest::newRow("v10, version 24: the host's hash taken off; no partitioned cookie")
        << u"v10"_s << QString() << one << QString();
    QTest::newRow("v10, an older version without the hash")
        << u"v10 old"_s << QString() << one << QString();
    QTest::newRow("a value kept plain") << u"plain"_s << QString() << one << QString();
    QTest::newRow("v11 under the empty password of a keyring that answered nothing")
        << u"v11 empty"_s << QString() << one << QString();
    QTest::newRow("v11 under the keyring's key")
        << u"v11 keyring given"_s << QString() << one << QString();
    QTest::newRow("v11 under a key the keyring does not give: said")
        << u"v11 keyring"_s << QString() << QStringList()
        << u"Cannot read the sign-in from \"%1/Default/Cookies\": the browser's keyring did not "
           u"give the key."_s;
    QTest::newRow("a value cut inside a block") << u"cut"_s << QString() << QStringList() << unread;
    QTest::newRow("a version of value it does not know")
        << u"v20"_s << QString() << QStringList() << unread;
    QTest::newRow("Local State's last used profile")
        << u"last used"_s << QString() << QStringList{u"two"_s} << QString();
    QTest::newRow("a profile by its name")
        << u"last used"_s << u"Work"_s << QStringList{u"two"_s} << QString();
    QTest::newRow("a Local State that is no JSON")
        << u"bad state"_s << QString() << QStringList()
        << u"Cannot read the sign-in from \"%1/Local State\"."_s;
    QTest::newRow("a newer schema") << u"schema"_s << QString() << QStringList() << unread;
}

void TestSignIn::chromiumProfiles()
{
    QFETCH(QString, shape);
    QFETCH(QString, profileName);
    QFETCH(QStringList, values);
    QFETCH(QString, problem);
    QTemporaryDir home;
    const QString chromium = home.path() + u"/.config/chromium"_s;
    const QByteArray host = "127.0.0.1";
    const auto v10 = [&](const QByteArray &value, int version = 24) {
        return chromiumEncrypted("v10", "peanuts", value, host, version);
    };
    const QByteArray none(""); // an empty blob, no NULL
    if (shape == u"v10") {
        writeChromiumCookies(
            chromium + u"/Default"_s, 24,
            {{u"cookie_session"_s, u""_s, v10("one")},
             {u"cookie_session"_s, u""_s, v10("partitioned"), u"http://example.com"_s}});
    } else if (shape == u"v10 old") {
        writeChromiumCookies(chromium + u"/Default"_s, 23,
                             {{u"cookie_session"_s, u""_s, v10("one", 23)}});
    } else if (shape == u"plain") {
        writeChromiumCookies(chromium + u"/Default"_s, 24, {{u"cookie_session"_s, u"one"_s, none}});
    } else if (shape.startsWith(u"v11")) {
        const QByteArray password = shape == u"v11 empty" ? QByteArray() : KeyringPassword;
        writeChromiumCookies(
            chromium + u"/Default"_s, 24,
            {{u"cookie_session"_s, u""_s, chromiumEncrypted("v11", password, "one", host, 24)}});
    } else if (shape == u"cut") {
        writeChromiumCookies(chromium + u"/Default"_s, 24,
                             {{u"cookie_session"_s, u""_s, v10("one").chopped(5)}});
    } else if (shape == u"v20") {
        writeChromiumCookies(chromium + u"/Default"_s, 24,
                             {{u"cookie_session"_s, u""_s, "v20" + v10("one").mid(3)}});
    } else if (shape == u"last used" || shape == u"bad state") {
        writeChromiumCookies(chromium + u"/Default"_s, 24,
                             {{u"cookie_session"_s, u""_s, v10("one")}});
        writeChromiumCookies(chromium + u"/Profile 1"_s, 24,
                             {{u"cookie_session"_s, u""_s, v10("two")}});
        writeFile(chromium + u"/Local State"_s,
                  shape == u"bad state" ? QByteArray("{\"profile\": ")
                                        : QByteArray("{\"profile\": {\"last_used\": \"Profile 1\", "
                                                     "\"info_cache\": {\"Profile 1\": {\"name\": "
                                                     "\"Work\"}, \"Default\": {\"name\": "
                                                     "\"Person 1\"}}}}"));
        if (!profileName.isEmpty())
            writeFile(chromium + u"/Local State"_s,
                      "{\"profile\": {\"info_cache\": {\"Profile 1\": "
                      "{\"name\": \"Work\"}}}}");
    } else if (shape == u"schema") {
        QDir().mkpath(chromium + u"/Default"_s);
        writeFile(chromium + u"/Default/Cookies"_s, QByteArray());
    }
    const auto keyring = std::make_shared<GivenKeyring>(
        shape == u"v11 keyring given" ? KeyringPassword : QByteArray());
    const SignInRead read =
        readSignIn({SignInSource::Kind::Browser, profileName, Browser::Chromium},
                   m_settings.sitePrefix, accessIn(home.path(), keyring), goOn);
    QStringList readValues;
    for (const Cookie &cookie : read.cookies)
        readValues.append(QString::fromLatin1(cookie.value));
    QCOMPARE(readValues, values);
    QCOMPARE(read.problem, problem.isEmpty() ? QString() : problem.arg(chromium));
    if (!values.isEmpty())
        QCOMPARE(read.cookies.first().expires, 1829069286); // expires_utc, from 1601 in µs
}

void TestSignIn::realBrowsers_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("olderInstall"); // Firefox: a ~/.mozilla there before
    QTest::newRow("Firefox, a new profile where it puts it") << u"firefox-esr"_s << false;
    QTest::newRow("Firefox, an older install's ~/.mozilla") << u"firefox-esr"_s << true;
    QTest::newRow("Chromium, its fixed password") << u"chromium"_s << false;
}

// The real browser, headless in a home of its own, signs in on a loopback page; its sign-in is
// read while it runs (Firefox's cookie still in its write-ahead log, Chromium's once written)
// and after it quit, and saves the members' album whole.
void TestSignIn::realBrowsers()
{
    QFETCH(QString, program);
    QFETCH(bool, olderInstall);
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        QSKIP("The browser is not installed");
    const bool firefox = program.startsWith(u"firefox");
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"HOME"_s, home.path());
    for (const QString &name : {u"XDG_CONFIG_HOME"_s, u"XDG_CACHE_HOME"_s, u"XDG_DATA_HOME"_s})
        environment.remove(name);
    const QList<SitePhoto> photos = serveMembersAlbum(20);
    Route signInAnswer;
    signInAnswer.body = "<p>Signed in</p>";
    signInAnswer.headers = {{"Content-Type", "text/html"},
                            {"Set-Cookie", Session + "; Max-Age=31536000; Path=/; HttpOnly"}};
    m_server.setRoute("/signin", signInAnswer);
    const QString signInPage = site(u"signin"_s);
    QStringList arguments;
    if (firefox) {
        if (olderInstall)
            QVERIFY(QDir().mkpath(home.path() + u"/.mozilla/firefox"_s));
        QProcess create;
        create.setProcessEnvironment(environment);
        create.start(path, {u"--headless"_s, u"-CreateProfile"_s, u"default-release"_s});
        QVERIFY(create.waitForFinished(60000));
        arguments = {u"--headless"_s, u"--no-remote"_s, u"-P"_s, u"default-release"_s, signInPage};
    } else {
        arguments = {u"--headless"_s,
                     u"--disable-gpu"_s,
                     u"--disable-quic"_s,
                     u"--no-first-run"_s,
                     u"--disable-background-networking"_s,
                     u"--disable-component-update"_s,
                     u"--disable-sync"_s,
                     u"--password-store=basic"_s,
                     u"--user-data-dir="_s + home.path() + u"/.config/chromium"_s,
                     signInPage};
        if (geteuid() == 0)
            arguments.prepend(u"--no-sandbox"_s); // it will not start as root without
    }
    QProcess browser;
    browser.setProcessEnvironment(environment);
    browser.start(path, arguments);
    QVERIFY(browser.waitForStarted());
    const SignInSource source{SignInSource::Kind::Browser, QString(),
                              firefox ? Browser::Firefox : Browser::Chromium};
    const SignInAccess access = accessIn(home.path());
    const auto sessionRead = [&] {
        const SignInRead read = readSignIn(source, m_settings.sitePrefix, access, goOn);
        return read.cookies.size() == 1 && read.cookies.first().value == "s3cr3t-session";
    };
    // Chromium writes its cookies about every 30 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(sessionRead(), 120000);
    if (firefox) {
        const QString where =
            home.path() + (olderInstall ? u"/.mozilla/firefox"_s : u"/.config/mozilla/firefox"_s);
        QVERIFY2(!QDir(where).entryList({u"*.default-release"_s}, QDir::Dirs).isEmpty(),
                 "the profile is where that Firefox keeps it");
    }
    FakeWindow window(site(AlbumPath), folder());
    window.setSignIn(source, access);
    const PhotoFiles files;
    const JobSummary summary = window.press(m_service, files, m_settings, WaitSecond);
    QVERIFY2(summary.end == JobSummary::End::Done, qPrintable(window.messageTexts().join(u'\n')));
    QCOMPARE(folderEntries(folder()), savedNames(photos));
    browser.terminate();
    QVERIFY(browser.waitForFinished(60000));
    QVERIFY(sessionRead());
    QCOMPARE(cookieCopies(), QStringList());
}

void TestSignIn::slowSignIn_data()
{
    QTest::addColumn<bool>("pipe"); // a cookies file through a pipe; else a keyring's key
    QTest::addColumn<bool>("stop");
    QTest::newRow("a cookies file that comes through a pipe in its time") << true << false;
    QTest::newRow("a keyring that answers late") << false << false;
    QTest::newRow("Stop while the pipe is silent") << true << true;
    QTest::newRow("Stop while the keyring is asked") << false << true;
}

// A sign-in that takes its time is the job's first step, read off the window's thread: the event
// loop turns while it is under way (a timer fires), and Stop ends the job at once, the read's
// result dropped; the read itself then ends too.
void TestSignIn::slowSignIn()
{
    QFETCH(bool, pipe);
    QFETCH(bool, stop);
    const QList<SitePhoto> photos = serveMembersAlbum();
    QTemporaryDir home;
    const auto keyring = std::make_shared<LateKeyring>(KeyringPassword);
    const QString fifo = home.filePath(u"cookies.txt"_s);
    SignInSource source{SignInSource::Kind::Browser, QString(), Browser::Chromium};
    if (pipe) {
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        source = {SignInSource::Kind::CookiesFile, fifo};
    } else {
        writeKeyringProfile(home.path(), KeyringPassword);
    }
    FakeWindow window(site(AlbumPath), folder());
    window.setSignIn(source, accessIn(home.path(), keyring));
    int writer = -1;
    const auto letGo = qScopeGuard([&] {
        keyring->release();
        if (writer >= 0)
            ::close(writer);
    });
    // The read is under way once the keyring is asked, or once the pipe has its reader.
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (pipe)
            writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
        if (pipe ? writer < 0 : !keyring->isAsked())
            return;
        ticker.stop();
        if (stop) {
            window.pressStop();
        } else if (pipe) {
            const QByteArray line =
                "127.0.0.1\tFALSE\t/\tFALSE\t0\tcookie_session\ts3cr3t-session\n";
            QCOMPARE(::write(writer, line.constData(), size_t(line.size())), ssize_t(line.size()));
            ::close(std::exchange(writer, -1));
        } else {
            keyring->release();
        }
    });
    const QString reading =
        u"Reading the sign-in from "_s + (pipe ? u'"' + fifo + u'"' : u"Chromium"_s);
    window.runAtLog(reading, [&] { ticker.start(); });
    const PhotoFiles files;
    const JobSummary summary = window.press(m_service, files, m_settings, WaitSecond);
    QVERIFY(!ticker.isActive());
    if (stop) {
        QCOMPARE(summary.end, JobSummary::End::Stopped);
        QCOMPARE(window.linesAsLogged(), QStringList{reading});
        QVERIFY(window.messageTexts().isEmpty());
        QVERIFY(m_server.requests().isEmpty());
        QVERIFY(window.controlsEnabled());
        // The keyring's wait ends with the job, and the store's copy goes with the read.
        QTRY_VERIFY(!keyring->isAsked());
        QTRY_COMPARE(cookieCopies(), QStringList());
        return;
    }
    QVERIFY2(summary.end == JobSummary::End::Done, qPrintable(window.messageTexts().join(u'\n')));
    QCOMPARE(window.linesAsLogged().mid(0, 2), (QStringList{reading, u"Reading Flickr URL"_s}));
    QCOMPARE(folderEntries(folder()), savedNames(photos));
    QCOMPARE(cookieCopies(), QStringList());
}

// A store is copied into the program's own folder, where only the user may enter (the folder
// 0700, the copy 0600), while it is read, and removed after; a copy that a killed run left is
// removed when the next run starts, while one of a run under way stays.
void TestSignIn::storeCopiesArePrivate()
{
    serveMembersAlbum();
    // No process has the first id; the second is init's, always running.
    const QString killed = copies() + u"/cookies-2147483647-abc123"_s;
    const QString running = copies() + u"/cookies-1-abc123"_s;
    for (const QString &left : {killed, running}) {
        QVERIFY(QDir().mkpath(left));
        writeFile(left + u"/cookies.sqlite"_s, "Firefox's cookies, in plain text");
    }
    QTemporaryDir home;
    writeKeyringProfile(home.path(), KeyringPassword);
    const auto keyring = std::make_shared<LateKeyring>(KeyringPassword);
    const auto letGo = qScopeGuard([&] { keyring->release(); });
    FakeWindow window(site(AlbumPath), folder());
    window.setSignIn({SignInSource::Kind::Browser, QString(), Browser::Chromium},
                     accessIn(home.path(), keyring));
    QStringList whileRead;
    QList<int> modes; // of the copies' folder, the copy's folder and the copy
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (!keyring->isAsked())
            return;
        ticker.stop();
        whileRead = cookieCopies();
        const QString own =
            QDir(copies()).entryList({u"cookies-%1-*"_s.arg(::getpid())}, QDir::Dirs).value(0);
        modes = {fileMode(copies()), fileMode(copies() + u'/' + own),
                 fileMode(copies() + u'/' + own + u"/cookies.sqlite"_s)};
        keyring->release();
    });
    window.runAtLog(u"Reading the sign-in from Chromium"_s, [&] { ticker.start(); });
    const PhotoFiles files;
    const JobSummary summary = window.press(m_service, files, m_settings, WaitSecond);
    QVERIFY2(summary.end == JobSummary::End::Done, qPrintable(window.messageTexts().join(u'\n')));
    QCOMPARE(whileRead.size(), 2);
    QCOMPARE(whileRead.first(), u"cookies-1-abc123"_s);
    QCOMPARE(modes, (QList<int>{0700, 0700, 0600}));
    QCOMPARE(cookieCopies(), QStringList{u"cookies-1-abc123"_s});
    QVERIFY(QDir(running).removeRecursively());
}

namespace {

// The peak of resident memory starts again from what is resident now.
void resetPeak()
{
    QFile clear(u"/proc/self/clear_refs"_s);
    QVERIFY(clear.open(QIODevice::WriteOnly));
    QCOMPARE(clear.write("5"), 1);
}

// A figure of /proc/self/status (VmRSS, VmHWM), in KiB.
qint64 statusKiB(const QByteArray &field)
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

} // namespace

// A store of a browser used for years holds a great many rows of other hosts: only the site's
// hosts' rows are asked for, a row at a time, so reading it takes little memory.
void TestSignIn::largeStoreInLittleMemory()
{
    QTemporaryDir home;
    const QString profile = home.path() + u"/.config/chromium/Default"_s;
    writeChromiumCookies(
        profile, 24,
        {{u"cookie_session"_s, u""_s, chromiumEncrypted("v10", "peanuts", "one", "127.0.0.1", 24)},
         {u"cookie_session"_s, u""_s,
          chromiumEncrypted("v10", "peanuts", "sub", ".sub.127.0.0.1", 24), u""_s,
          u".sub.127.0.0.1"_s},
         {u"cookie_session"_s, u""_s,
          chromiumEncrypted("v10", "peanuts", "other", "x127.0.0.1", 24), u""_s, u"x127.0.0.1"_s}});
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"large"_s);
        db.setDatabaseName(profile + u"/Cookies"_s);
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY2(query.exec(u"INSERT INTO cookies SELECT 0, 'host' || n || '.example.com', '', "
                            u"'name', '', randomblob(64), '/', 13473542886503020, 0 FROM "
                            u"(WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c "
                            u"WHERE n < 300000) SELECT n FROM c)"_s),
                 qPrintable(query.lastError().text()));
    }
    QSqlDatabase::removeDatabase(u"large"_s);
    resetPeak();
    const qint64 before = statusKiB("VmRSS");
    const SignInRead read = readSignIn({SignInSource::Kind::Browser, QString(), Browser::Chromium},
                                       m_settings.sitePrefix, accessIn(home.path()), goOn);
    const qint64 grown = statusKiB("VmHWM") - before;
    QStringList values;
    for (const Cookie &cookie : read.cookies)
        values.append(QString::fromLatin1(cookie.value));
    QCOMPARE(values, (QStringList{u"one"_s, u"sub"_s}));
    QVERIFY2(before > 0 && grown < 24 * 1024, qPrintable(u"grew by %1 KiB"_s.arg(grown)));
}

QTEST_GUILESS_MAIN(TestSignIn)
#include "tst_SignIn.moc"
