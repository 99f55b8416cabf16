#include "BrowserStores.h"
#include "KWalletKeyring.h"
#include "SignInSources.h"
#include "TestFiles.h"
#include "TestHttpServer.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFuture>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrentRun>

#include <atomic>

using namespace Shutterhoard;
using namespace Shutterhoard::Testing;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(Shutterhoard::Browser)

namespace {

const QString Service = u"org.kde.kwalletd5"_s;
const QString Wallet = u"kdewallet"_s;
const QString TestApp = u"the test"_s;
const QByteArray Password = "kw4ll3t-key";

QDBusMessage kwalletCall(const QString &method, const QVariantList &arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(Service, u"/modules/kwalletd5"_s,
                                                          u"org.kde.KWallet"_s, method);
    message.setArguments(arguments);
    return message;
}

} // namespace

// The key of the Chromium family's cookies read from KWallet itself: Debian's kwalletd5 on a
// session bus of the test's own, in a home of its own, its wallet made and filled unattended
// (as the desktop's login opens it) and driven over its D-Bus interface as KDE's programs do.
class TestKWallet : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void keyOfTheBrowser_data();
    void keyOfTheBrowser();
    void signInThroughKWallet();
    void stopWhileKWalletPrompts();
    void killedRunLeavesNoCopy_data();
    void killedRunLeavesNoCopy();

private:
    // The first value of KWallet's answer.
    QVariant ask(const QString &method, const QVariantList &arguments) const
    {
        return QDBusConnection(u"test"_s).call(kwalletCall(method, arguments)).arguments().value(0);
    }
    // The wallet the desktop opens at login, made and opened without a prompt, with the entry.
    void fill(const QString &folder, const QString &entry);
    // Closed: the next open asks the user for the wallet's password, which nobody gives.
    void lock();
    // kwalletd5 says so as it puts its prompt up for a caller without a window.
    bool promptShown() const { return m_daemonLog.contains("using kwallet without parent window"); }
    QProcessEnvironment environment() const;
    QString home() const { return m_home.path() + u"/home"_s; }

    QTemporaryDir m_home;
    QProcess m_bus;
    QProcess m_daemon;
    QString m_address;
    QByteArray m_daemonLog;
};

QProcessEnvironment TestKWallet::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"HOME"_s, home());
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(u"XDG_RUNTIME_DIR"_s, m_home.path() + u"/run"_s);
    environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, m_address);
    environment.insert(u"XDG_CURRENT_DESKTOP"_s, u"KDE"_s);
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    return environment;
}

void TestKWallet::initTestCase()
{
    const QString busDaemon = QStandardPaths::findExecutable(u"dbus-daemon"_s);
    if (busDaemon.isEmpty() || QStandardPaths::findExecutable(u"kwalletd5"_s).isEmpty())
        QSKIP("dbus-daemon or kwalletd5 is not installed");
    QVERIFY(m_home.isValid());
    QVERIFY(QDir().mkdir(m_home.path() + u"/run"_s,
                         QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    m_bus.setProcessEnvironment(environment());
    m_bus.start(busDaemon,
                {u"--session"_s, u"--nofork"_s, u"--nopidfile"_s, u"--print-address=1"_s});
    QVERIFY(m_bus.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(m_bus.canReadLine(), 30000);
    m_address = QString::fromUtf8(m_bus.readLine().trimmed());
    QVERIFY(!m_address.isEmpty());
    // The program's own session bus is this one, and the desktop KDE.
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8());
    qputenv("XDG_CURRENT_DESKTOP", "KDE");
    QVERIFY(QDBusConnection::connectToBus(m_address, u"test"_s).isConnected());
}

void TestKWallet::init()
{
    // A new daemon and an empty home for every test: no wallet yet, nothing pending.
    QVERIFY(QDir(home()).removeRecursively() && QDir().mkpath(home()));
    m_daemonLog.clear();
    m_daemon.setProcessEnvironment(environment());
    m_daemon.setProcessChannelMode(QProcess::MergedChannels);
    connect(&m_daemon, &QProcess::readyRead, this, [this] { m_daemonLog += m_daemon.readAll(); });
    m_daemon.start(u"kwalletd5"_s, QStringList());
    QVERIFY(m_daemon.waitForStarted());
    const QDBusConnection bus(u"test"_s);
    QTRY_VERIFY_WITH_TIMEOUT(bus.interface()->isServiceRegistered(Service).value(), 30000);
}

void TestKWallet::cleanup()
{
    m_daemon.disconnect(this);
    m_daemon.kill();
    m_daemon.waitForFinished();
}

void TestKWallet::cleanupTestCase()
{
    QDBusConnection::disconnectFromBus(u"test"_s);
    m_bus.kill();
    m_bus.waitForFinished();
}

void TestKWallet::fill(const QString &folder, const QString &entry)
{
    // As the login's PAM module opens it: with the password's hash, no prompt, made if missing.
    QVERIFY(QDBusConnection(u"test"_s).send(
        kwalletCall(u"pamOpen"_s, {Wallet, QByteArray(56, '\x01'), 0})));
    QTRY_VERIFY(ask(u"isOpen"_s, {Wallet}).toBool());
    const int handle = ask(u"open"_s, {Wallet, qlonglong(0), TestApp}).toInt();
    QVERIFY(handle >= 0);
    QVERIFY(ask(u"createFolder"_s, {handle, folder, TestApp}).toBool());
    QCOMPARE(
        ask(u"writePassword"_s, {handle, folder, entry, QString::fromLatin1(Password), TestApp})
            .toInt(),
        0);
}

void TestKWallet::lock()
{
    QCOMPARE(ask(u"close"_s, {Wallet, true}).toInt(), 0);
    QVERIFY(!ask(u"isOpen"_s, {Wallet}).toBool());
}

void TestKWallet::keyOfTheBrowser_data()
{
    QTest::addColumn<Browser>("browser");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("found");
    QTest::newRow("Chromium's") << Browser::Chromium << u"Chromium Keys"_s
                                << u"Chromium Safe Storage"_s << true;
    QTest::newRow("Chrome's own folder and entry")
        << Browser::Chrome << u"Chrome Keys"_s << u"Chrome Safe Storage"_s << true;
    QTest::newRow("a Brave that kept Chromium's names")
        << Browser::Brave << u"Chromium Keys"_s << u"Chromium Safe Storage"_s << true;
    QTest::newRow("Edge's, by its maker's name")
        << Browser::Edge << u"Microsoft Edge Keys"_s << u"Microsoft Edge Safe Storage"_s << true;
    QTest::newRow("another browser's key is not this one's")
        << Browser::Chrome << u"Brave Keys"_s << u"Brave Safe Storage"_s << false;
    QTest::newRow("Firefox keeps none")
        << Browser::Firefox << u"Chromium Keys"_s << u"Chromium Safe Storage"_s << false;
}

void TestKWallet::keyOfTheBrowser()
{
    QFETCH(Browser, browser);
    QFETCH(QString, folder);
    QFETCH(QString, entry);
    QFETCH(bool, found);
    fill(folder, entry);
    const KWalletKeyring keyring(m_address);
    const KeyringWait wait(KeyringWait::Clock::now() + KeyringPatience, [] { return true; });
    QCOMPARE(keyring.password(browser, wait), found ? std::optional(Password) : std::nullopt);
    // Asked of a locked wallet without the entry, KWallet is never made to open it (no prompt).
    lock();
    if (!found)
        QCOMPARE(keyring.password(browser, wait), std::nullopt);
    QVERIFY(!ask(u"isOpen"_s, {Wallet}).toBool() && !promptShown());
}

// The desktop's keyrings as the program asks them, on KDE: a profile's v11 cookies are read with
// the key KWallet keeps.
void TestKWallet::signInThroughKWallet()
{
    fill(u"Chromium Keys"_s, u"Chromium Safe Storage"_s);
    writeKeyringProfile(home(), Password);
    SignInAccess access;
    access.folders = {home(), home() + u"/.config"_s};
    access.copies = m_home.path() + u"/copies"_s;
    const SignInRead read = readSignIn({SignInSource::Kind::Browser, QString(), Browser::Chromium},
                                       u"http://127.0.0.1/"_s, access, [] { return true; });
    QCOMPARE(read.problem, QString());
    QCOMPARE(read.cookies.size(), 1);
    QCOMPARE(read.cookies.first().value, QByteArray("s3cr3t-session"));
}

// A locked wallet's prompt may wait as long as the user takes; Stop ends the wait for it.
void TestKWallet::stopWhileKWalletPrompts()
{
    fill(u"Chromium Keys"_s, u"Chromium Safe Storage"_s);
    lock();
    const auto keyring = std::make_shared<KWalletKeyring>(m_address);
    const auto wanted = std::make_shared<std::atomic_bool>(true);
    QFuture<std::optional<QByteArray>> asked = QtConcurrent::run([keyring, wanted] {
        const KeyringWait wait(KeyringWait::Clock::now() + KeyringPatience,
                               [wanted] { return wanted->load(); });
        return keyring->password(Browser::Chromium, wait);
    });
    QTRY_VERIFY_WITH_TIMEOUT(promptShown(), 30000);
    QVERIFY(!asked.isFinished());
    wanted->store(false);
    QTRY_VERIFY(asked.isFinished());
    QCOMPARE(asked.result(), std::nullopt);
}

void TestKWallet::killedRunLeavesNoCopy_data()
{
    QTest::addColumn<bool>("killed"); // else terminated, as Ctrl-C does
    QTest::newRow("terminated: the wait ends, the copy goes with it") << false;
    QTest::newRow("killed: the copy stays until the next run starts") << true;
}

// A run stopped while KWallet's prompt holds its sign-in ends at once and leaves no copy of the
// store; one killed then leaves the copy, and the next run removes it as it starts.
void TestKWallet::killedRunLeavesNoCopy()
{
    QFETCH(bool, killed);
    fill(u"Chromium Keys"_s, u"Chromium Safe Storage"_s);
    lock();
    writeKeyringProfile(home(), Password);
    TestHttpServer server;
    QVERIFY(server.listen());
    server.serve("/photos/someone/", "<p>no photos</p>\n");
    QProcessEnvironment environment = this->environment();
    environment.insert(u"SHUTTERHOARD_TEST_SITE_PREFIX"_s, server.url(u"/"_s));
    const QString output = m_home.path() + u"/out"_s;
    QVERIFY(QDir().mkpath(output));
    const QString copies = m_home.path() + u"/run/shutterhoard"_s;
    QProcess first;
    first.setProcessEnvironment(environment);
    QSignalSpy firstEnded(&first, &QProcess::finished);
    first.start(QStringLiteral(CLI_JOB), {u"--cookies-from-browser"_s, u"chromium"_s,
                                          server.url(u"/photos/someone/"_s), output});
    QTRY_VERIFY_WITH_TIMEOUT(promptShown(), 30000);
    const QStringList left = QDir(copies).entryList({u"cookies-*"_s}, QDir::Dirs);
    QCOMPARE(left.size(), 1);
    QCOMPARE(fileMode(copies), 0700);
    QCOMPARE(fileMode(copies + u'/' + left.first()), 0700);
    QCOMPARE(fileMode(copies + u'/' + left.first() + u"/cookies.sqlite"_s), 0600);
    if (!killed) {
        first.terminate();
        QVERIFY(firstEnded.wait(120000));
        QCOMPARE(first.exitCode(), 143);
        QCOMPARE(QDir(copies).entryList({u"cookies-*"_s}, QDir::Dirs), QStringList());
        QVERIFY(server.requests().isEmpty());
        return;
    }
    first.kill();
    QVERIFY(firstEnded.wait(120000));
    QCOMPARE(QDir(copies).entryList({u"cookies-*"_s}, QDir::Dirs), left);
    QProcess next;
    next.setProcessEnvironment(environment);
    QSignalSpy ended(&next, &QProcess::finished);
    next.start(QStringLiteral(CLI_JOB), {server.url(u"/photos/someone/"_s), output});
    QVERIFY(ended.wait(120000));  // a bound for a program that hangs, far beyond a loaded run
    QCOMPARE(next.exitCode(), 1); // the page has no photos
    QCOMPARE(QDir(copies).entryList({u"cookies-*"_s}, QDir::Dirs), QStringList());
}

QTEST_GUILESS_MAIN(TestKWallet)
#include "tst_KWallet.moc"
