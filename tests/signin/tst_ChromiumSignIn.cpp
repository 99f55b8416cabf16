// The sign-in read from the Chromium family's profiles: their values encrypted as each version
// writes them, with the keyring's password or the fixed one, and a store of years read in little
// memory.
#include "SignInSources.h"
#include "SignInTestCase.h"
#include "TestFiles.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace Shutterhoard;
using namespace Shutterhoard::Testing;
using namespace Qt::StringLiterals;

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

class TestChromiumSignIn : public SignInTestCase
{
    Q_OBJECT

private slots:
    void chromiumProfiles_data();
    void chromiumProfiles();
    void largeStoreInLittleMemory();
};

void TestChromiumSignIn::chromiumProfiles_data()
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

void TestChromiumSignIn::chromiumProfiles()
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

// A store of a browser used for years holds a great many rows of other hosts: only the site's
// hosts' rows are asked for, a row at a time, so reading it takes little memory.
void TestChromiumSignIn::largeStoreInLittleMemory()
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

QTEST_GUILESS_MAIN(TestChromiumSignIn)
#include "tst_ChromiumSignIn.moc"
