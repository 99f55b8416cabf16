// Photos the site gives out no larger than 1,024 pixels: saved at that size, and the job's closing
// lines say how many were.
#include "FakeWindow.h"
#include "JobLines.h"
#include "ListingTestCase.h"
#include "TodaysAlbum.h"
#include "TodaysSite.h"

#include <QTest>

using namespace Shutterhoard;
using namespace Shutterhoard::Testing;
using namespace Qt::StringLiterals;

// Serves an album whose photos have chosen largest sizes, runs a whole job over it and checks the
// closing line about photos saved at 1,024 pixels. Each data row gives one size letter per photo,
// whether the host refuses the 1,024-pixel size, and the exact line expected. The routes have to
// stand before runJob, since the job fetches from them.
class TestSiteLimit : public ListingTestCase
{
    Q_OBJECT

private slots:
    void sizesAtTheSiteLimit_data();
    void sizesAtTheSiteLimit();
};

void TestSiteLimit::sizesAtTheSiteLimit_data()
{
    QTest::addColumn<QStringList>("largest"); // each photo's largest size
    QTest::addColumn<bool>("limitRefused");   // the host refuses every 1,024-pixel size
    QTest::addColumn<QString>("said");        // empty: no such line

    QTest::newRow("every photo at 1,024 pixels")
        << QStringList{u"l"_s, u"l"_s, u"l"_s} << false
        << u"3 photos were saved at 1,024 pixels, the largest size the site gives out of them."_s;
    QTest::newRow("one among originals and larger sizes")
        << QStringList{u"o"_s, u"l"_s, u"k"_s} << false
        << u"1 photo was saved at 1,024 pixels, the largest size the site gives out of it."_s;
    QTest::newRow("originals and larger sizes only")
        << QStringList{u"o"_s, u"h"_s} << false << QString();
    QTest::newRow("a photo of 640 pixels") << QStringList{u"z"_s} << false << QString();
    // Both photos list 1,024 pixels but are saved smaller, so a count taken from the listed sizes
    // would wrongly say 2.
    QTest::newRow("saved smaller, its 1,024 pixels refused")
        << QStringList{u"l"_s, u"l"_s} << true << QString();
}

void TestSiteLimit::sizesAtTheSiteLimit()
{
    QFETCH(QStringList, largest);
    QFETCH(bool, limitRefused);
    QFETCH(QString, said);

    // One makePhotos call for each photo, because a call takes a single largest size; adding i
    // gives each its own number: 51000000000, 51000000001 and so on.
    QList<SitePhoto> photos;
    for (qsizetype i = 0; i < largest.size(); ++i)
        photos.append(makePhotos(1, largest[i], 51000000000 + i).first());
    serveAlbum(photos, int(photos.size())); // the page lists the whole album
    if (limitRefused) {
        for (const SitePhoto &photo : photos)
            m_server.serve(sizePath(photo, u"l"_s).toUtf8(), "gone", 404);
    }

    FakeWindow window(site(AlbumPath), folder());
    const JobSummary summary = runJob(window);
    // Holds for the refused row too: a photo saved at a smaller size counts as saved.
    QCOMPARE(summary.saved, photos.size());
    const QStringList log = window.log();
    // The searched words stop before "of them" or "of it", so both wordings are found, and
    // comparing whole lists also catches a line said twice.
    QCOMPARE(log.filter(u"the largest size the site gives out"_s),
             said.isEmpty() ? QStringList() : QStringList{said});
    // The line has to stand directly before Done, the last of the log.
    if (!said.isEmpty())
        QCOMPARE(log.mid(log.size() - 2), (QStringList{said, Done}));
}

QTEST_GUILESS_MAIN(TestSiteLimit)
#include "tst_SiteLimit.moc"
