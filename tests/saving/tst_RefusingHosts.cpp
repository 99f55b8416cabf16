#include "FakeWindow.h"
#include "JobLines.h"
#include "JobTestCase.h"
#include "PhotoFiles.h"
#include "PhotoHost.h"
#include "TestFiles.h"
#include "TestHttpServer.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <optional>

using namespace Shutterhoard;
using namespace Shutterhoard::Testing;
using namespace Qt::StringLiterals;

namespace {

const Route Refusal{429, "slow down", {}, ReplyMode::Normal, 0, 429, {}};

QByteArray original(int number)
{
    return "/live/" + QByteArray::number(number) + "_aa_o.jpg";
}

QByteArray photoBytes(int number)
{
    return jpeg("photo " + QByteArray::number(number));
}

} // namespace

// A photo host that refuses, as the whole job meets it: a photo refused for its own sake
// fails alone while the others go, and a host that refuses everything ends the job in time.
class TestRefusingHosts : public JobTestCase
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(startSite()); }
    void init() { QVERIFY(startFresh()); }

    void photosRefusedAloneFailAlone();
    void photosRefusedAloneHoldNoneBack();
    void aHostRefusingEverythingIsGivenUp();
    void aProbeTakenLetsTheNextGoBeforeItsBodyEnds();

private:
    void serveGallery(int count);
    JobSummary run(FakeWindow &window, std::chrono::milliseconds waitSecond);
};

void TestRefusingHosts::serveGallery(int count)
{
    QByteArray page = "<html>\n";
    for (int number = 1; number <= count; ++number) {
        page += "<div data-photo-owner=\"someone\"><img src=\"" +
                site(u"live/%1_aa_m.jpg"_s.arg(number)).toUtf8() + "\"></div>\n";
        m_server.serve(original(number), photoBytes(number));
    }
    m_server.serve("/photos/someone/", page + "</html>\n");
}

JobSummary TestRefusingHosts::run(FakeWindow &window, std::chrono::milliseconds waitSecond)
{
    const PhotoFiles files;
    window.setOnlyCurrentPage(true);
    return window.press(m_service, files, m_settings, waitSecond);
}

// Two photos the host always refuses among ten it takes: the ten are saved without waiting for
// them, and each of the two fails after its waits.
void TestRefusingHosts::photosRefusedAloneFailAlone()
{
    serveGallery(12);
    for (int number : {2, 5})
        m_server.setRoute(original(number), Refusal);
    FakeWindow window(site(u"photos/someone/"_s), folder());
    const JobSummary summary = run(window, std::chrono::milliseconds(2));
    QCOMPARE(summary.saved, 10);
    QCOMPARE(summary.failed, 2);
    for (int number = 1; number <= 12; ++number) {
        if (number != 2 && number != 5)
            QCOMPARE(fileBytes(m_folder->filePath(u"%1_aa.jpg"_s.arg(number))), photoBytes(number));
    }
    for (const QString &name : {u"2_aa"_s, u"5_aa"_s})
        QCOMPARE(window.log().count(u"Cannot download photo \"%1\"."_s.arg(name)), 1);
    QVERIFY(!window.log().contains(PhotoHostGivenUp)); // the host took the others
}

// The same with seconds of a second: the photos after the refused ones are saved while those
// still wait through their sizes (an hour of waits).
void TestRefusingHosts::photosRefusedAloneHoldNoneBack()
{
    serveGallery(12);
    for (int number : {2, 5})
        m_server.setRoute(original(number), Refusal);
    FakeWindow window(site(u"photos/someone/"_s), folder());
    QTimer saved; // Stop once the ten are in the folder
    connect(&saved, &QTimer::timeout, this, [&] {
        if (QDir(folder()).entryList(QDir::Files).size() == 10)
            window.pressStop();
    });
    saved.start(10);
    run(window, std::chrono::seconds(1));
    QCOMPARE(QDir(folder()).entryList(QDir::Files).size(), 10);
    // Stop came while they still waited: the photos after them did not wait for them.
    for (int number : {2, 5})
        QVERIFY(!window.log().contains(u"Cannot download photo \"%1_aa\"."_s.arg(number)));
}

// Every photo refused for good: after 15 minutes of refusals (a millisecond a second here) the
// rest fail with one line, nothing partial is left, and the next run saves them all.
void TestRefusingHosts::aHostRefusingEverythingIsGivenUp()
{
    serveGallery(5);
    for (int number = 1; number <= 5; ++number)
        m_server.setRoute(original(number), Refusal);
    m_server.setFallback(Refusal); // every other size as well
    FakeWindow refused(site(u"photos/someone/"_s), folder());
    const JobSummary summary = run(refused, std::chrono::milliseconds(1));
    QCOMPARE(summary.end, JobSummary::End::Done);
    QCOMPARE(summary.saved, 0);
    QCOMPARE(summary.failed, 5);
    QCOMPARE(refused.log().count(PhotoHostGivenUp), 1);
    QVERIFY(QDir(folder()).entryList(QDir::Files | QDir::Hidden | QDir::System).isEmpty());

    serveGallery(5);
    Route missing;
    missing.status = 404;
    m_server.setFallback(missing);
    FakeWindow again(site(u"photos/someone/"_s), folder());
    QCOMPARE(run(again, std::chrono::milliseconds(1)).saved, 5);
}

// After a refusal one photo goes at a time; once the host takes one (its answer begins) the
// others go on at once, not when that photo's body has come to its end.
void TestRefusingHosts::aProbeTakenLetsTheNextGoBeforeItsBodyEnds()
{
    serveGallery(4);
    Route refusedOnce = m_server.route(original(1));
    refusedOnce.busyAnswers = 1;
    m_server.setRoute(original(1), refusedOnce);
    Route slow = m_server.route(original(2));
    slow.delayMs = 200; // answered after the first photo's refusal is heard
    m_server.setRoute(original(2), slow);
    Route trickling;
    trickling.mode = ReplyMode::Drip; // seconds of body after its head
    trickling.body = jpeg(QByteArray(64 * 1024, 'x'));
    m_server.setRoute(original(3), trickling);
    const QString third = m_folder->filePath(u"3_aa.jpg"_s);
    std::optional<bool> thirdEndedFirst;
    connect(&m_server, &TestHttpServer::requestArrived, this, [&](const QByteArray &path) {
        if (path == original(4) && !thirdEndedFirst)
            thirdEndedFirst = QFile::exists(third);
    });
    FakeWindow window(site(u"photos/someone/"_s), folder());
    window.setTransfers(2);
    QCOMPARE(run(window, std::chrono::milliseconds(2)).saved, 4);
    QCOMPARE(thirdEndedFirst, std::optional<bool>(false));
}

QTEST_MAIN(TestRefusingHosts)
#include "tst_RefusingHosts.moc"
