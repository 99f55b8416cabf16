#include "FakeWindow.h"
#include "ListingTestCase.h"
#include "PhotoFiles.h"
#include "PhotoHost.h"
#include "SignInSources.h"
#include "TestFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <QTest>
#include <limits>

#include <openssl/evp.h>
#include <unistd.h>

using namespace Shutterhoard;
using namespace Shutterhoard::Testing;
using namespace Qt::StringLiterals;

namespace {

const QString AlbumId = u"72157720000000001"_s;
const QString AlbumMethod = u"flickr.photosets.getPhotos"_s;
const QString Gallery = u"photos/someone/albums/"_s + AlbumId;
const QString OgUrl = u"photos/someone/sets/"_s + AlbumId;
const QByteArray Session = "cookie_session=s3cr3t-session";
const QString Csrf = u"1765000000:csrf&value#1"_s;
constexpr std::chrono::milliseconds WaitSecond(10);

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
    UserFolders folders() const { return {home(), home() + u"/.config"_s}; }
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

// An encrypted_value as the Chromium family writes it on Linux: the tag, then AES-128-CBC under
// PBKDF2-HMAC-SHA1(password, "saltysalt", 1 round) with an IV of spaces; from version 24 on the
// host's SHA-256 before the value.
QByteArray chromiumEncrypted(const QByteArray &tag, const QByteArray &password,
                             const QByteArray &value, const QByteArray &host, int version)
{
    unsigned char key[16];
    PKCS5_PBKDF2_HMAC_SHA1(password.constData(), int(password.size()),
                           reinterpret_cast<const unsigned char *>("saltysalt"), 9, 1, 16, key);
    const QByteArray plain =
        (version >= 24 ? QCryptographicHash::hash(host, QCryptographicHash::Sha256)
                       : QByteArray()) +
        value;
    QByteArray cipher(plain.size() + 16, '\0');
    int written = 0;
    int last = 0;
    EVP_CIPHER_CTX *context = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(context, EVP_aes_128_cbc(), nullptr, key,
                       reinterpret_cast<const unsigned char *>("                "));
    EVP_EncryptUpdate(context, reinterpret_cast<unsigned char *>(cipher.data()), &written,
                      reinterpret_cast<const unsigned char *>(plain.constData()),
                      int(plain.size()));
    EVP_EncryptFinal_ex(context, reinterpret_cast<unsigned char *>(cipher.data()) + written, &last);
    EVP_CIPHER_CTX_free(context);
    return tag + cipher.left(written + last);
}

// A Chromium profile's Cookies: its meta version and rows of name, value, encrypted_value and
// top_frame_site_key, all for 127.0.0.1.
void writeChromiumCookies(const QString &profile, int version, const QList<QVariantList> &rows)
{
    QDir().mkpath(profile);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"chromium"_s);
        db.setDatabaseName(profile + u"/Cookies"_s);
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY(query.exec(u"CREATE TABLE meta(key LONGVARCHAR NOT NULL UNIQUE PRIMARY KEY, "
                           u"value LONGVARCHAR)"_s));
        QVERIFY(query.exec(u"INSERT INTO meta VALUES ('version', '%1')"_s.arg(version)));
        QVERIFY(query.exec(u"CREATE TABLE cookies(creation_utc INTEGER NOT NULL, host_key TEXT "
                           u"NOT NULL, top_frame_site_key TEXT NOT NULL, name TEXT NOT NULL, "
                           u"value TEXT NOT NULL, encrypted_value BLOB NOT NULL, path TEXT NOT "
                           u"NULL, expires_utc INTEGER NOT NULL, is_secure INTEGER NOT NULL)"_s));
        for (const QVariantList &row : rows) {
            query.prepare(u"INSERT INTO cookies VALUES (0, '127.0.0.1', ?, ?, ?, ?, '/', "
                          u"13473542886503020, 0)"_s);
            query.addBindValue(row.value(3, u""_s));
            query.addBindValue(row.at(0));
            query.addBindValue(row.at(1));
            query.addBindValue(row.at(2));
            QVERIFY2(query.exec(), qPrintable(query.lastError().text()));
        }
    }
    QSqlDatabase::removeDatabase(u"chromium"_s);
}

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
    void signInHoldsAcrossAShortLink();
    void cookiesFiles_data();
    void cookiesFiles();
    void firefoxProfiles_data();
    void firefoxProfiles();
    void chromiumProfiles_data();
    void chromiumProfiles();
    void realBrowsers_data();
    void realBrowsers();

private:
    QStringList cookieCopies() const;
    QTemporaryDir m_temporary;
    // An album of five (or the count): all but two for everyone, two restricted; its page shows
    // the open ones, and says the visitor is signed in when the session cookie came with it.
    QList<SitePhoto> serveMembersAlbum(int count = 5);
};

void TestSignIn::initTestCase()
{
    // The private copies of the browsers' stores are made here, where the test sees them all.
    QVERIFY(m_temporary.isValid());
    qputenv("TMPDIR", m_temporary.path().toUtf8());
    // No keyring answers: the keyring's key is never found.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    QVERIFY(startSite());
}

QStringList TestSignIn::cookieCopies() const
{
    return QDir(m_temporary.path())
        .entryList({u"shutterhoard-cookies-*"_s}, QDir::AllEntries | QDir::Hidden);
}

void TestSignIn::init()
{
    QVERIFY(startListing());
}

QList<SitePhoto> TestSignIn::serveMembersAlbum(int count)
{
    const QList<SitePhoto> photos = makePhotos(count);
    const int open = count - 2;
    servePhotos(photos);
    const QByteArray page = albumPage(host(), site(OgUrl), photos.mid(0, open), count, siteKey());
    const auto answer = [page](const RecordedRequest &request) {
        Route route;
        route.headers = {{"Content-Type", "text/html; charset=utf-8"}};
        route.body =
            withSignIn(page, request.headers.value("cookie").contains(Session) ? Csrf : QString());
        return route;
    };
    m_server.setHandler(u'/' + Gallery.toUtf8(), answer);
    m_server.setHandler('/' + OgUrl.toUtf8() + '/', answer);
    m_server.setHandler('/' + OgUrl.toUtf8() + "/page2/", answer);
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
    FakeWindow window(site(Gallery), folder());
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
    FakeWindow window(site(Gallery), folder());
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
    m_server.redirect("/short/aHsm", site(OgUrl + u'/'));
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
    const SignInRead read =
        readSignIn({SignInSource::Kind::CookiesFile, path}, m_settings.sitePrefix);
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
                                       m_settings.sitePrefix, firefox.folders());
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
    } else if (shape == u"v11 empty" || shape == u"v11 keyring") {
        const QByteArray password = shape == u"v11 empty" ? QByteArray() : "k3yr1ng-only";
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
    const SignInRead read =
        readSignIn({SignInSource::Kind::Browser, profileName, Browser::Chromium},
                   m_settings.sitePrefix, {home.path(), home.path() + u"/.config"_s});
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
    const UserFolders folders{home.path(), home.path() + u"/.config"_s};
    const auto sessionRead = [&] {
        const SignInRead read = readSignIn(source, m_settings.sitePrefix, folders);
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
    FakeWindow window(site(Gallery), folder());
    window.setCookies(readSignIn(source, m_settings.sitePrefix, folders).cookies);
    const PhotoFiles files;
    const JobSummary summary = window.press(m_service, files, m_settings, WaitSecond);
    QVERIFY2(summary.end == JobSummary::End::Done, qPrintable(window.messageTexts().join(u'\n')));
    QCOMPARE(folderEntries(folder()), savedNames(photos));
    browser.terminate();
    QVERIFY(browser.waitForFinished(60000));
    QVERIFY(sessionRead());
    QCOMPARE(cookieCopies(), QStringList());
}

QTEST_GUILESS_MAIN(TestSignIn)
#include "tst_SignIn.moc"
