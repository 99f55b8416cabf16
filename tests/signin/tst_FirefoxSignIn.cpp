// The sign-in read from Firefox's profiles as Firefox keeps them: the profile it starts with,
// wherever its profiles.ini is, and only the site's own cookies of it.
#include "SignInSources.h"
#include "SignInTestCase.h"
#include "TestFiles.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace Shutterhoard;
using namespace Shutterhoard::Testing;
using namespace Qt::StringLiterals;

namespace {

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

class TestFirefoxSignIn : public SignInTestCase
{
    Q_OBJECT

private slots:
    void firefoxProfiles_data();
    void firefoxProfiles();
};

void TestFirefoxSignIn::firefoxProfiles_data()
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

void TestFirefoxSignIn::firefoxProfiles()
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

QTEST_GUILESS_MAIN(TestFirefoxSignIn)
#include "tst_FirefoxSignIn.moc"
