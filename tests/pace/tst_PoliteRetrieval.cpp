#include "ExceptionFence.h"
#include "FakeWindow.h"
#include "JobTestCase.h"
#include "PoliteRetrieval.h"
#include "Retrieval.h"
#include "TestHttpServer.h"

#include <QTest>

#include <chrono>

using namespace Shutterhoard;
using namespace Shutterhoard::Testing;
using namespace Qt::StringLiterals;

namespace {

constexpr std::chrono::milliseconds WaitSecond(10);

} // namespace

// Every read and wait of a job is its caller's own: any number pend at once, each ends with
// its own callback once, and a cancel ends them all with none.
class TestPoliteRetrieval : public JobTestCase
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(startSite()); }
    void init() { QVERIFY(startFresh()); }

    void readsAndWaitsPendTogether();
    void cancelEndsEveryPendingOne();

private:
    QByteArray page(const QByteArray &text) const { return "<p>" + text + "</p>\n"; }
};

void TestPoliteRetrieval::readsAndWaitsPendTogether()
{
    Route busy;
    busy.body = page("paused");
    busy.busyAnswers = 1;
    busy.retryAfter = "1";
    m_server.setRoute("/paused", busy);
    m_server.servePage("/first", page("first"));
    m_server.servePage("/second", page("second"));

    FakeWindow window(site(), folder());
    Retrieval retrieval(m_service, window);
    QStringList failures;
    const ExceptionFence fence([&](const QString &why) { failures.append(why); });
    PoliteRetrieval polite(retrieval, window, fence, WaitSecond);
    QStringList ended;
    const auto read = [&](const QString &path) {
        polite.readPage(site(path), [&ended, path](ReadOutcome outcome) {
            QVERIFY(outcome.ok);
            QVERIFY2(outcome.lines.join(u'\n').contains(path), qPrintable(path));
            ended.append(path);
        });
    };
    read(u"paused"_s);
    read(u"first"_s);
    polite.after(std::chrono::milliseconds(0), [&] { ended.append(u"wait"_s); });
    polite.after(2 * WaitSecond, [&] { ended.append(u"pace"_s); });
    read(u"second"_s);

    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 5, 10000);
    ended.sort();
    QCOMPARE(ended, (QStringList{u"first"_s, u"pace"_s, u"paused"_s, u"second"_s, u"wait"_s}));
    QCOMPARE(m_server.requests().size(), 4); // the paused page asked for twice
    QCOMPARE(window.log(), QStringList{u"Waiting 1 seconds: the site asks to slow down."_s});
    QCOMPARE(failures, QStringList());
}

void TestPoliteRetrieval::cancelEndsEveryPendingOne()
{
    m_server.stall("/stalled");
    m_server.servePage("/after", page("after"));
    FakeWindow window(site(), folder());
    Retrieval retrieval(m_service, window);
    const ExceptionFence fence([](const QString &) {});
    PoliteRetrieval polite(retrieval, window, fence, WaitSecond);
    int heard = 0;
    polite.readPage(site(u"stalled"_s), [&](ReadOutcome) { ++heard; });
    QTRY_COMPARE(m_server.requests().size(), 1); // the stalled read is under way
    polite.after(std::chrono::milliseconds(0), [&] { ++heard; });
    polite.offThread<int>([] { return 1; }, [&](int) { ++heard; });
    polite.cancel(u"the job ended"_s);

    // A read begun after the cancel ends; by then the cancelled ones would have been heard.
    bool after = false;
    polite.readPage(site(u"after"_s), [&](ReadOutcome outcome) { after = outcome.ok; });
    QTRY_VERIFY_WITH_TIMEOUT(after, 10000);
    QCOMPARE(heard, 0);
}

QTEST_GUILESS_MAIN(TestPoliteRetrieval)
#include "tst_PoliteRetrieval.moc"
