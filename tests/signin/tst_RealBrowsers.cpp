// The sign-in of the real browsers, and the private copies of the stores the job reads: made
// where only the user may enter, and removed after, or when the run that made them was killed.
#include "FakeWindow.h"
#include "SignInSources.h"
#include "SignInTestCase.h"
#include "TestFiles.h"
#include "TodaysAlbum.h"

#include <QDir>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <unistd.h>

using namespace Shutterhoard;
using namespace Shutterhoard::Testing;
using namespace Qt::StringLiterals;

class TestRealBrowsers : public SignInTestCase
{
    Q_OBJECT

private slots:
    void realBrowsers_data();
    void realBrowsers();
    void storeCopiesArePrivate();
};

void TestRealBrowsers::realBrowsers_data()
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
void TestRealBrowsers::realBrowsers()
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
    const JobSummary summary = runJob(window, WaitSecond);
    QVERIFY2(summary.end == JobSummary::End::Done, qPrintable(window.messageTexts().join(u'\n')));
    QCOMPARE(folderEntries(folder()), savedNames(photos));
    browser.terminate();
    QVERIFY(browser.waitForFinished(60000));
    QVERIFY(sessionRead());
    QCOMPARE(cookieCopies(), QStringList());
}

// A store is copied into the program's own folder, where only the user may enter (the folder
// 0700, the copy 0600), while it is read, and removed after; a copy that a killed run left is
// removed when the next run starts, while one of a run under way stays.
void TestRealBrowsers::storeCopiesArePrivate()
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
    const JobSummary summary = runJob(window, WaitSecond);
    QVERIFY2(summary.end == JobSummary::End::Done, qPrintable(window.messageTexts().join(u'\n')));
    QCOMPARE(whileRead.size(), 2);
    QCOMPARE(whileRead.first(), u"cookies-1-abc123"_s);
    QCOMPARE(modes, (QList<int>{0700, 0700, 0600}));
    QCOMPARE(cookieCopies(), QStringList{u"cookies-1-abc123"_s});
    QVERIFY(QDir(running).removeRecursively());
}

QTEST_GUILESS_MAIN(TestRealBrowsers)
#include "tst_RealBrowsers.moc"
