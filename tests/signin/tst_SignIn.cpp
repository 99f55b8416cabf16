// Galleries only members see, through the browser's own sign-in: the cookies go to the site's
// pages and API only, the API's calls carry the page's csrf, and no secret is ever shown; a
// cookies file, and a sign-in that takes its time, read off the window's thread.
#include "FakeApi.h"
#include "FakeWindow.h"
#include "JobLines.h"
#include "PhotoFiles.h"
#include "SignInSources.h"
#include "SignInTestCase.h"
#include "TestFiles.h"
#include "TodaysAlbum.h"

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Shutterhoard;
using namespace Shutterhoard::Testing;
using namespace Qt::StringLiterals;

namespace {

Cookie sessionCookie(const QByteArray &value = "s3cr3t-session")
{
    Cookie cookie;
    cookie.domain = u"127.0.0.1"_s;
    cookie.name = "cookie_session";
    cookie.value = value;
    return cookie;
}

} // namespace

class TestSignIn : public SignInTestCase
{
    Q_OBJECT

private slots:
    // A read that Stop left behind ends before the next test, and before the program does.
    void cleanup() { QThreadPool::globalInstance()->waitForDone(); }
    void signIn_data();
    void signIn();
    void cookiesGoNowhereElse();
    void signInHoldsAcrossAShortLink();
    void cookiesFiles_data();
    void cookiesFiles();
    void slowSignIn_data();
    void slowSignIn();
};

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
    const JobSummary summary = runJob(window, WaitSecond);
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
    const JobSummary summary = runJob(window, WaitSecond);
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
    const JobSummary summary = runJob(window, WaitSecond);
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
    QCOMPARE(window.linesAsLogged().mid(0, 2), (QStringList{reading, Reading}));
    QCOMPARE(folderEntries(folder()), savedNames(photos));
    QCOMPARE(cookieCopies(), QStringList());
}

QTEST_GUILESS_MAIN(TestSignIn)
#include "tst_SignIn.moc"
