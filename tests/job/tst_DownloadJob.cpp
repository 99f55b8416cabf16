/*
 * Runs whole download jobs against a local HTTP server and a scripted window, then compares what
 * came of them: log lines, message boxes, the addresses requested in order, and the files on disk
 * with their bytes. A test first gives the server its pages and photos, then builds a window with
 * a gallery address and an output folder, sets its options and answers, and presses it. The press
 * returns when the job has ended, so the checks after it see a finished state. Server, download
 * service, settings and output folder are shared through the base class. Because requests and
 * folder contents are compared exactly, a request too many or a leftover file fails a test as
 * surely as a missing one.
 */
#include "DownloadJob.h"
#include "DownloadService.h"
#include "FakeWindow.h"
#include "GalleryAddress.h"
#include "GalleryIdentity.h"
#include "JobTestCase.h"
#include "JobTexts.h"
#include "PhotoFiles.h"
#include "PhotoHost.h"
#include "Settings.h"
#include "TestFiles.h"
#include "TestHttpServer.h"
#include "TodaysSite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

#include <sys/file.h>

using namespace Shutterhoard;
using namespace Shutterhoard::Testing;
using namespace Qt::StringLiterals;

// Lets the enum be a column of test data: answersForEveryPhoto_data adds one of this type and
// QFETCH reads it back out of a QVariant. The macro has to stand at global scope and before the
// first such use.
Q_DECLARE_METATYPE(Shutterhoard::JobSummary::End)

namespace {

// The job's first log line, written before any page has been read. Later pages have lines of their
// own with the page in brackets, such as "Reading Flickr URL (page2)".
const QString Reading = u"Reading Flickr URL"_s;
// The last log line of a job that went through its photos, even if some of them failed. A job
// ended by an error message, by Cancel or by Stop leaves it out, so tests use it to tell the two
// endings apart.
const QString Done = u"Done"_s;

// Every existing file refuses to be replaced, as in a folder that does not let it be removed.
class LockedFiles final : public PhotoFiles
{
public:
    // The other queries stay those of the base class, so the job still finds the real file on disk
    // and may ask about it. This answer then stops it before the photo is requested.
    bool canReplace(const QString &) const override { return false; }
};

// Takes whatever stands under a name for a photo that may be replaced, so the replace fails
// only at its final rename.
class RenameFails final : public PhotoFiles
{
public:
    // True for a folder as well as for a file, which makes the job treat the folder in
    // failedRenameIsToldOnce as an existing photo.
    bool fileExists(const QString &path) const override { return QFileInfo::exists(path); }
    bool canReplace(const QString &) const override { return true; }
    // Without this answer the folder would be passed over before any download, as in
    // folderUnderAPhotosNameIsPassedOver, and the final rename would not be reached.
    bool isTakenByNonFile(const QString &) const override { return false; }
};

// A wait of N seconds lasts N times this in the tests.
constexpr std::chrono::milliseconds WaitSecond{2};

} // namespace

// Qt Test finds the private slots by name through the meta-object: a slot ending in _data supplies
// the rows for the slot named like it without the ending, and initTestCase and init are called by
// the framework, not run as tests. A new test therefore has to be declared among these slots to
// run at all.
class TestDownloadJob : public JobTestCase
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void jobClearsTheLogAndLocksOnce();
    void cleanUpRunsWhenAPhaseThrows();

    void resolution_data();
    void resolution();
    void memberGalleryWalksUntilAPageAddsNothing();
    void tagGalleryUsesTheTagMarker();
    void onlyCurrentPageReadsOnePage();
    void relativeImageAddressIsFetched();
    void galleryErrors_data();
    void galleryErrors();

    void todaysAlbum_data();
    void todaysAlbum();
    void refusedListedSizeFallsToTheNext_data();
    void refusedListedSizeFallsToTheNext();
    void markerLinesAndModelOnOnePage();
    void thumbnailsWithoutMarkers_data();
    void thumbnailsWithoutMarkers();

    void redirectedOriginalFallsBackToLarge();
    void photoFailingEverywhereTriesElevenAddresses();
    void unusableFileNameIsPassedOver();
    void overwrite_data();
    void overwrite();
    void answersForEveryPhoto_data();
    void answersForEveryPhoto();
    void yesThenFailuresKeepsTheOldFile();
    void fileThatCannotBeReplaced_data();
    void fileThatCannotBeReplaced();
    void twoPhotosWithOneName();
    void folderUnderAPhotosNameIsPassedOver();
    void photoStallingTwiceInARowIsGivenUp();
    void photoUnderAnotherFolderIsOnePhoto();
    void folderThatRefusesWritingEndsTheJob();
    void failedRenameIsToldOnce();
    void abandonedPartFileIsRemoved();
    void slowDownIsWaitedOut_data();
    void slowDownIsWaitedOut();
    void stopEndsAWait();
    void stop_data();
    void stop();
    void hostilePage_data();
    void hostilePage();

private:
    // The full address of a photo in the server folder the tests use by default: "1_aa_m.jpg"
    // becomes the site's address followed by live/1234/1_aa_m.jpg. The route that answers it is
    // "/live/1234/1_aa_m.jpg".
    QString photo(const QString &name) const { return site(u"live/1234/"_s + name); }
    // The photo host as today's pages name it: protocol-relative.
    QString host() const { return site().mid(int(qstrlen("http:"))).chopped(1); }
    QByteArray page(const QStringList &images,
                    const QString &marker = u"data-photo-owner=\"someone\""_s) const;
    static QByteArray ogLine(const QString &ogUrl);
    void serveOgPage(const QByteArray &path, const QString &ogUrl);
    void serveTwoPhotosFirstSaved(const QByteArray &existing);
    void run(FakeWindow &window, const PhotoFiles &files = PhotoFiles(),
             std::chrono::milliseconds waitSecond = WaitSecond);
};

// Called once before the tests. If the check fails, Qt Test runs none of them, which spares a long
// row of failures with one cause.
void TestDownloadJob::initTestCase()
{
    QVERIFY(startSite());
}

// Called before each test and before each row of its data. The exact comparisons of requests and
// folder contents rely on this fresh start: a route or a saved file from the row before would
// change both.
void TestDownloadJob::init()
{
    QVERIFY(startFresh());
}

// Builds a gallery page with one line for each image, holding the marker attribute and the image's
// address together, since a photo is recognised by the marker on its line. The default marker is
// that of a member's gallery or a set; tag pages pass another. Addresses go in as they are,
// without escaping, so a test can put unusual characters on the page.
QByteArray TestDownloadJob::page(const QStringList &images, const QString &marker) const
{
    QString text = u"<html>\r\n<body>\r\n"_s;
    for (const QString &image : images)
        text += u"<div "_s + marker + u"><a href=\"#\"><img src=\""_s + image +
                u"\" width=\"240\"></a></div>\r\n"_s;
    return (text + u"</body>\r\n</html>\r\n"_s).toUtf8();
}

// The head of a page that names its gallery's own address. It ends in a line break, so the result
// of page() can be appended to it to make one page with both an address and photos.
QByteArray TestDownloadJob::ogLine(const QString &ogUrl)
{
    return (u"<head>\n<meta property=\"og:url\" content=\""_s + ogUrl + u"\" />\n</head>\n"_s)
        .toUtf8();
}

void TestDownloadJob::serveOgPage(const QByteArray &path, const QString &ogUrl)
{
    m_server.serve(path, ogLine(ogUrl));
}

// A one-page gallery of two photos; the first already has a file in the folder.
void TestDownloadJob::serveTwoPhotosFirstSaved(const QByteArray &existing)
{
    // Thumbnails carry a size code that the job exchanges for the original's: 1_aa_m.jpg on the
    // page is requested as 1_aa_o.jpg and saved without a code as 1_aa.jpg. That is why the served
    // paths and the file in the folder have different names.
    m_server.serve("/photos/someone/", page({photo(u"1_aa_m.jpg"_s), photo(u"2_bb_m.jpg"_s)}));
    m_server.serve("/live/1234/1_aa_o.jpg", jpeg("new"));
    m_server.serve("/live/1234/2_bb_o.jpg", jpeg("second"));
    // The caller's bytes differ from those of the served photos, so a test can tell from the
    // content alone whether the file was kept or replaced.
    writeFile(m_folder->filePath(u"1_aa.jpg"_s), existing);
}

// Presses the window with the shared service and settings and drops the job's summary; tests that
// need the summary or another service call press themselves. With the default wait second of 2 ms,
// a logged wait of 300 seconds takes 600 ms. The default PhotoFiles is a temporary that lives
// until the call ends, which is long enough because the press returns only after the job.
void TestDownloadJob::run(FakeWindow &window, const PhotoFiles &files,
                          std::chrono::milliseconds waitSecond)
{
    window.press(m_service, files, m_settings, waitSecond);
}

void TestDownloadJob::jobClearsTheLogAndLocksOnce()
{
    // Nothing is served at this address, so the job ends after its first log line. The log must
    // then hold that line alone, without the one put there beforehand.
    FakeWindow accepted(site(u"photos/x"_s), folder());
    accepted.setLog({u"previous job"_s});
    run(accepted);
    QCOMPARE(accepted.log(), QStringList{Reading});
    // The calls that lock and unlock the window's controls, in order: false disables them at the
    // start, true enables them at the end. Exactly one of each shows that no step on the way
    // unlocks them early.
    QCOMPARE(accepted.lockCalls(), (QList<bool>{false, true}));
    QVERIFY(accepted.controlsEnabled());
}

// An error no step handles ends the job with its words, and never crosses the event loop.
void TestDownloadJob::cleanUpRunsWhenAPhaseThrows()
{
    m_server.serve("/photos/someone/", page({photo(u"1_aa_m.jpg"_s), photo(u"2_bb_m.jpg"_s)}));
    // The second photo's answer is held back, so the photo cannot be complete when the error comes
    // and the expected files do not depend on timing.
    m_server.stall("/live/1234/2_bb_o.jpg");
    m_server.serve("/live/1234/1_aa_o.jpg", jpeg("first"));
    // Both cases use the same folder, as init does not run between them, so their order counts:
    // the first fails before anything is saved and expects an empty folder, the second saves
    // 1_aa.jpg before it fails at the second photo. The other way round, the file left behind
    // would break the first expectation.
    const std::pair<QString, QStringList> cases[] = {
        {Reading, {}}, {u"Downloading photo (2_bb)"_s, {u"1_aa.jpg"_s}}};
    for (const auto &[line, saved] : cases) {
        FakeWindow window(site(u"photos/someone/"_s), folder());
        window.setOnlyCurrentPage(true);
        window.throwAtLog(line);
        // Pressed directly rather than through run, because the summary is needed to see that the
        // job ended with a message.
        const JobSummary summary = window.press(m_service, PhotoFiles(), m_settings);
        QCOMPARE(summary.end, JobSummary::End::Message);
        QCOMPARE(window.lockCalls(), (QList<bool>{false, true}));
        QCOMPARE(window.messageTexts(), QStringList{u"scripted failure"_s});
        QCOMPARE(folderEntries(folder()), saved); // nothing half-written
    }
}

// The last column lists the requests in order, not just the set of them. With an og:url the walk
// starts at the address it names, with a closing slash added: given page4/ of a member whose
// og:url is photos/someone, the job reads /photos/someone/page4/ and then /photos/someone/.
void TestDownloadJob::resolution_data()
{
    QTest::addColumn<bool>("onePage");
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("ogUrl");
    QTest::addColumn<QByteArrayList>("requested");

    QTest::newRow("member gallery through og:url")
        << false << u"photos/someone/page4/"_s << u"photos/someone"_s
        << QByteArrayList{"/photos/someone/page4/", "/photos/someone/"};
    QTest::newRow("set through og:url, whatever page was given")
        << false << u"photos/someone/set/123/page2/"_s << u"photos/someone/set/123"_s
        << QByteArrayList{"/photos/someone/set/123/page2/", "/photos/someone/set/123/"};
    // The page that was read for its og:url turns out to be page 1 itself, so its content is used
    // again. A second request for it would show up in the list.
    QTest::newRow("og:url naming the page read: read once, as page 1")
        << false << u"photos/someone/"_s << u"photos/someone/"_s
        << QByteArrayList{"/photos/someone/"};
    QTest::newRow("og:url naming it without its closing slash: read once")
        << false << u"photos/someone/"_s << u"photos/someone"_s
        << QByteArrayList{"/photos/someone/"};
    // A tag page needs no og:url: the address is cut before /page, so tags/sunset/page3/ leads to
    // tags/sunset/. The given page is still read first.
    QTest::newRow("tags cut at /page")
        << false << u"photos/someone/tags/sunset/page3/"_s << QString()
        << QByteArrayList{"/photos/someone/tags/sunset/page3/", "/photos/someone/tags/sunset/"};
    QTest::newRow("one page, tags not cut")
        << true << u"photos/someone/tags/sunset/page3/"_s << QString()
        << QByteArrayList{"/photos/someone/tags/sunset/page3/"};
    QTest::newRow("one page gets a closing slash") << true << u"photos/someone/page3"_s << QString()
                                                   << QByteArrayList{"/photos/someone/page3/"};
}

void TestDownloadJob::resolution()
{
    QFETCH(bool, onePage);
    QFETCH(QString, given);
    QFETCH(QString, ogUrl);
    QFETCH(QByteArrayList, requested);

    const QByteArray givenPath = u'/' + given.toUtf8();
    // Every expected address answers with a page without photos, so a request that is missing from
    // the list comes from the job's choice of addresses and not from a failed read.
    for (const QByteArray &path : requested)
        m_server.serve(path, "<html></html>");
    // Has to follow the loop, which has just given the same path a page without an og:url; this
    // one takes its place.
    if (!ogUrl.isEmpty())
        serveOgPage(givenPath, site(ogUrl));
    FakeWindow window(site(given), folder());
    window.setOnlyCurrentPage(onePage);
    run(window);
    // Page 1 of the walk holds no photo here, so the walk ends after it; an address of no kind
    // is told the kinds there are.
    QCOMPARE(m_server.requestedPaths(), requested);
    // The address that decides is the one from og:url, or the given one where there is none. Since
    // the expectation asks the program's own identifyGallery, the test checks that the message
    // suits the kind, not that the kind itself is right.
    const bool known = identifyGallery(withClosingSlash(site(ogUrl.isEmpty() ? given : ogUrl)),
                                       m_settings.sitePrefix)
                           .kind != GalleryKind::Other;
    QCOMPARE(window.messageTexts(),
             QStringList{known ? u"Cannot find any photos."_s
                               : JobTexts::noKnownKind(m_settings.examplePrefix,
                                                       m_settings.photoHostPrefix)});
}

// The walk ends at the first page that brings no new photo. Page 2 repeats 2_bb in another size
// and adds 3_cc, so the walk goes on; page 3 holds just 1_AA, which is 1_aa in other letter case,
// so it adds nothing. Page 4 would have a new photo, and that it is never requested proves where
// the walk stopped.
void TestDownloadJob::memberGalleryWalksUntilAPageAddsNothing()
{
    m_server.serve("/photos/someone/", ogLine(site(u"photos/someone"_s)) +
                                           page({photo(u"1_aa_m.jpg"_s), photo(u"2_bb_s.jpg"_s)}));
    m_server.serve("/photos/someone/page2/", page({photo(u"2_bb_z.jpg"_s), photo(u"3_cc.jpg"_s)}));
    m_server.serve("/photos/someone/page3/", page({photo(u"1_AA_q.jpg"_s)}));
    m_server.serve("/photos/someone/page4/", page({photo(u"4_dd_m.jpg"_s)}));
    // 3_cc has no size code in its thumbnail address, so there is nothing to exchange for the
    // original's code and the address is fetched as it stands.
    for (const char *name :
         {"/live/1234/1_aa_o.jpg", "/live/1234/2_bb_o.jpg", "/live/1234/3_cc.jpg"})
        m_server.serve(name, jpeg(QByteArray("jpeg of ") + name));

    FakeWindow window(site(u"photos/someone/"_s), folder());
    run(window);
    QCOMPARE(window.log(),
             (QStringList{Reading, u"Reading Flickr URL (page2)"_s, u"Reading Flickr URL (page3)"_s,
                          u"Downloading photo (1_aa)"_s, u"Downloading photo (2_bb)"_s,
                          u"Downloading photo (3_cc)"_s, Done}));
    QVERIFY(window.messages().isEmpty());
    // Hidden files are listed too, because a download in progress is written to a file whose name
    // begins with a dot. One left behind would show up here.
    QCOMPARE(QDir(folder()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{u"1_aa.jpg"_s, u"2_bb.jpg"_s, u"3_cc.jpg"_s}));
    QCOMPARE(fileBytes(m_folder->filePath(u"3_cc.jpg"_s)), jpeg("jpeg of /live/1234/3_cc.jpg"));
    QCOMPARE(photoRequests(m_server),
             (QStringList{u"1_aa_o.jpg"_s, u"2_bb_o.jpg"_s, u"3_cc.jpg"_s}));
    QVERIFY(!m_server.requestedPaths().contains("/photos/someone/page4/"));
    QCOMPARE(window.lockCalls(), (QList<bool>{false, true}));
}

void TestDownloadJob::tagGalleryUsesTheTagMarker()
{
    const QString tagMarker = u"data-track=\"thumb\""_s;
    m_server.serve("/photos/someone/tags/sunset/page3/", "<html></html>");
    // One page with a line of each marker. On a tag page the photo with the tag marker counts;
    // 8_oo, marked as in a member's gallery, must be neither logged nor requested.
    m_server.serve("/photos/someone/tags/sunset/",
                   page({photo(u"7_tt_m.jpg"_s)}, tagMarker) + page({photo(u"8_oo_m.jpg"_s)}));
    m_server.serve("/live/1234/7_tt_o.jpg", jpeg("tag photo"));
    FakeWindow window(site(u"photos/someone/tags/sunset/page3/"_s), folder());
    run(window);
    QCOMPARE(window.log(), (QStringList{Reading, u"Downloading photo (7_tt)"_s, Done}));
    QCOMPARE(photoRequests(m_server), QStringList{u"7_tt_o.jpg"_s});
    // Page 2 has no route here. The job asks for it, takes its absence as the end of the walk and
    // still reaches Done, without a log line for that page.
    QVERIFY(m_server.requestedPaths().contains("/photos/someone/tags/sunset/page2/"));
}

void TestDownloadJob::onlyCurrentPageReadsOnePage()
{
    m_server.serve("/photos/someone/page3/", page({photo(u"5_ee_m.jpg"_s)}));
    // Served so that a walk going on from the given address would find a new photo. With one page
    // asked for, this page must not be requested.
    m_server.serve("/photos/someone/page3/page2/", page({photo(u"6_ff_m.jpg"_s)}));
    m_server.serve("/live/1234/5_ee_o.jpg", jpeg("photo"));
    FakeWindow window(site(u"photos/someone/page3"_s), folder());
    window.setOnlyCurrentPage(true);
    run(window);
    QCOMPARE(window.log(), (QStringList{Reading, u"Downloading photo (5_ee)"_s, Done}));
    QCOMPARE(m_server.requestedPaths(),
             (QByteArrayList{"/photos/someone/page3/", "/live/1234/5_ee_o.jpg"}));
}

void TestDownloadJob::relativeImageAddressIsFetched()
{
    // One address relative to the host and one relative to the page. The second resolves against
    // /photos/someone/ and becomes /photos/someone/10_ss_o.jpg; without the page's closing slash
    // it would resolve to /photos/ instead.
    m_server.serve("/photos/someone/", page({u"/live/1234/9_rr_m.jpg"_s, u"10_ss_m.jpg"_s}));
    m_server.serve("/live/1234/9_rr_o.jpg", jpeg("root relative"));
    m_server.serve("/photos/someone/10_ss_o.jpg", jpeg("relative"));
    FakeWindow window(site(u"photos/someone/"_s), folder());
    window.setOnlyCurrentPage(true);
    run(window);
    QCOMPARE(fileBytes(m_folder->filePath(u"9_rr.jpg"_s)), jpeg("root relative"));
    QCOMPARE(fileBytes(m_folder->filePath(u"10_ss.jpg"_s)), jpeg("relative"));
}

void TestDownloadJob::galleryErrors_data()
{
    QTest::addColumn<bool>("onePage");
    QTest::addColumn<QByteArray>("givenPage"); // empty: the given address is not served
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("log");

    QTest::newRow("given address cannot be read")
        << false << QByteArray() << u"Cannot open Flickr URL."_s << QStringList{Reading};
    // Walking a whole gallery needs the og:url, so a page without it is an error about the
    // address. With one page asked for, the same lack does not matter, and the last row gets as
    // far as looking for photos.
    QTest::newRow("no og:url") << false << QByteArray("<html>\n<body>\n")
                               << u"Cannot read Flickr url."_s << QStringList{Reading};
    // Empty but not null: this page is served and has no content, whereas the default-constructed
    // array of the first row leaves the address without a route.
    QTest::newRow("empty page") << false << QByteArray("") << u"Cannot read Flickr url."_s
                                << QStringList{Reading};
    QTest::newRow("og:url on another site")
        << false << ogLine(u"https://elsewhere.example/photos/nobody"_s)
        << u"Cannot read Flickr url."_s << QStringList{Reading};
    QTest::newRow("og:url on a host that begins as the site's does")
        << false << QByteArray("{lookalike}") << u"Cannot read Flickr url."_s
        << QStringList{Reading};
    QTest::newRow("page 1 cannot be read")
        << true << QByteArray() << u"Cannot open \"{gallery}\"."_s << QStringList{Reading};
    QTest::newRow("no photos on page 1")
        << true << QByteArray("<html>\n") << u"Cannot find any photos."_s << QStringList{Reading};
}

void TestDownloadJob::galleryErrors()
{
    QFETCH(bool, onePage);
    QFETCH(QByteArray, givenPage);
    QFETCH(QString, message);
    QFETCH(QStringList, log);

    const QString gallery = site(u"photos/nobody/"_s);
    // The address begins with the same characters as the site's up to the closing slash, which is
    // taken off here, and goes on with ".example". A comparison that left out that slash would
    // accept the other host.
    if (givenPage == "{lookalike}") // the site's host name with more after it
        givenPage = ogLine(site().chopped(1) + u".example/photos/nobody"_s);
    // Asks for null and not for empty: QByteArray("") has to be served, while QByteArray() stands
    // for an address that does not answer.
    if (!givenPage.isNull())
        m_server.serve("/photos/nobody/", givenPage);
    FakeWindow window(gallery, folder());
    window.setOnlyCurrentPage(onePage);
    run(window);
    QCOMPARE(window.messageTexts(), QStringList{message.replace(u"{gallery}"_s, gallery)});
    QCOMPARE(window.log(), log);
    QCOMPARE(window.lockCalls(), (QList<bool>{false, true}));
}

// The count is what the page says the album holds, while the page lists three photos in both rows.
// With 54, the job closes with "Found 3 of 54 photos." before Done; with 3 there is nothing to
// tell.
void TestDownloadJob::todaysAlbum_data()
{
    QTest::addColumn<int>("photoCount");
    QTest::addColumn<QStringList>("linesBeforeDone");
    QTest::newRow("every photo on the page") << 3 << QStringList();
    QTest::newRow("the page lists fewer than the album holds")
        << 54 << QStringList{u"Found 3 of 54 photos."_s};
}

void TestDownloadJob::todaysAlbum()
{
    QFETCH(int, photoCount);
    QFETCH(QStringList, linesBeforeDone);

    const SitePhoto original{u"51234567890"_s, u"0a1b2c3d4e"_s};
    // Listed up to size "k" and without an original, so "k" is the first size asked for. The job
    // must not try an original that the page does not list.
    const SitePhoto withheld{u"51234567891"_s, u"5f6e7d8c9b"_s, u"k"_s};
    const SitePhoto png{u"51234567892"_s, u"aabbccddee"_s, u"o"_s, u"png"_s};
    const QList<SitePhoto> album{original, withheld, png};
    servePhotoHost(m_server);
    // Each listed size would be answered, so the single request for each photo further down is the
    // job's choice of the largest and not the result of failures.
    for (const SitePhoto &photo : album)
        serveSizes(m_server, photo, listedKeys(photo));
    const QByteArray page =
        albumPage(host(), site(u"photos/someone/sets/72157720000000001"_s), album, photoCount);
    m_server.serve("/photos/someone/albums/72157720000000001", page);
    // The given address lies under albums/ while the page's og:url names sets/, so the walk reads
    // the same page again from the second address. Page 2 repeats it, adds nothing and ends the
    // walk, which is why page 3 must not be requested.
    m_server.serve("/photos/someone/sets/72157720000000001/", page);
    m_server.serve("/photos/someone/sets/72157720000000001/page2/", page); // repeats page 1

    FakeWindow window(site(u"photos/someone/albums/72157720000000001"_s), folder());
    run(window);
    QCOMPARE(window.log(), QStringList({Reading, u"Reading Flickr URL (page2)"_s,
                                        u"Downloading photo (51234567890_0a1b2c3d4e)"_s,
                                        u"Downloading photo (51234567891_5f6e7d8c9b)"_s,
                                        u"Downloading photo (51234567892_aabbccddee)"_s}) +
                               linesBeforeDone + QStringList{Done});
    QVERIFY(window.messages().isEmpty());
    // One request a photo, each at its largest listed size, saved under the thumbnail's name.
    QCOMPARE(photoRequests(m_server), sizeNames(original, {u"o"_s}) +
                                          sizeNames(withheld, {u"k"_s}) + sizeNames(png, {u"o"_s}));
    QCOMPARE(folderEntries(folder()),
             (QStringList{u"51234567890_0a1b2c3d4e.jpg"_s, u"51234567891_5f6e7d8c9b.jpg"_s,
                          u"51234567892_aabbccddee.png"_s}));
    // The bytes are derived from the path they were served under, so this shows which size reached
    // the file, something the file's name does not tell.
    QCOMPARE(fileBytes(m_folder->filePath(u"51234567891_5f6e7d8c9b.jpg"_s)),
             photoBytes(sizePath(withheld, u"k"_s)));
    QCOMPARE(fileBytes(m_folder->filePath(u"51234567892_aabbccddee.png"_s)),
             photoBytes(sizePath(png, u"o"_s)));
    QVERIFY(!m_server.requestedPaths().contains("/photos/someone/sets/72157720000000001/page3/"));
}

void TestDownloadJob::refusedListedSizeFallsToTheNext_data()
{
    QTest::addColumn<int>("originalStatus"); // 0: not listed by the host, so redirected
    QTest::addColumn<QStringList>("served");
    QTest::addColumn<QStringList>("tried");
    QTest::addColumn<QString>("savedFrom");

    // The original comes first in the list, so all.mid(1) leaves the host with every listed size
    // except that one. The job then asks for "o", is refused, and saves from the next size, "k".
    const QStringList all = listedKeys(SitePhoto{});
    QTest::newRow("original redirected to the placeholder")
        << 0 << all.mid(1) << QStringList{u"o"_s, u"k"_s} << u"k"_s;
    QTest::newRow("original refused") << 404 << all.mid(1) << QStringList{u"o"_s, u"k"_s} << u"k"_s;
    // A photo with listed sizes is given up after one pass over them. A photo known just from a
    // marker line instead goes through a fixed list of codes and comes back to the original, as in
    // photoFailingEverywhereTriesElevenAddresses.
    QTest::newRow("every listed size refused, each tried once")
        << 0 << QStringList() << all << QString();
}

void TestDownloadJob::refusedListedSizeFallsToTheNext()
{
    QFETCH(int, originalStatus);
    QFETCH(QStringList, served);
    QFETCH(QStringList, tried);
    QFETCH(QString, savedFrom);

    const SitePhoto photo{u"51234567890"_s, u"0a1b2c3d4e"_s};
    servePhotoHost(m_server);
    serveSizes(m_server, photo, served);
    // Gives the original an answer of its own with the error status, in place of the host's
    // redirect for an address it does not have. Both kinds of refusal must lead to the same next
    // size.
    if (originalStatus != 0)
        m_server.serve(sizePath(photo, u"o"_s).toUtf8(), "refused", originalStatus);
    m_server.serve("/photos/someone/sets/1/", albumPage(host(), QString(), {photo}, 1));
    FakeWindow window(site(u"photos/someone/sets/1/"_s), folder());
    window.setOnlyCurrentPage(true);
    run(window);
    QCOMPARE(photoRequests(m_server), sizeNames(photo, tried));
    QCOMPARE(folderEntries(folder()),
             savedFrom.isEmpty() ? QStringList() : QStringList{u"51234567890_0a1b2c3d4e.jpg"_s});
    if (!savedFrom.isEmpty())
        QCOMPARE(fileBytes(m_folder->filePath(u"51234567890_0a1b2c3d4e.jpg"_s)),
                 photoBytes(sizePath(photo, savedFrom)));
    QCOMPARE(window.log().last(), Done);
}

void TestDownloadJob::markerLinesAndModelOnOnePage()
{
    // Its largest listed size is "l". The same photo also stands on a marker line as "z"; had that
    // line decided, the first request would be for an original, so the single request for "l"
    // shows that the page's model takes precedence and that the two mentions are one photo.
    const SitePhoto listed{u"51234567890"_s, u"0a1b2c3d4e"_s, u"l"_s};
    servePhotoHost(m_server);
    serveSizes(m_server, listed, listedKeys(listed));
    m_server.serve("/live/1234/1_aa_o.jpg", photoBytes(u"1_aa_o.jpg"_s));
    // A marker line for a photo the model does not list, and one for a photo it does.
    m_server.serve("/photos/someone/",
                   page({photo(u"1_aa_m.jpg"_s), host() + sizePath(listed, u"z"_s)}) +
                       modelLine(albumModel(host(), {listed}, 2)));
    FakeWindow window(site(u"photos/someone/"_s), folder());
    window.setOnlyCurrentPage(true);
    run(window);
    // The model's photo is listed without an original at 1,024 pixels: the site's limit.
    QCOMPARE(window.log(), (QStringList{Reading, u"Downloading photo (1_aa)"_s,
                                        u"Downloading photo (51234567890_0a1b2c3d4e)"_s,
                                        siteLimitLine(1), Done}));
    QCOMPARE(photoRequests(m_server), QStringList{u"1_aa_o.jpg"_s} + sizeNames(listed, {u"l"_s}));
    QCOMPARE(folderEntries(folder()),
             (QStringList{u"1_aa.jpg"_s, u"51234567890_0a1b2c3d4e.jpg"_s}));
}

void TestDownloadJob::thumbnailsWithoutMarkers_data()
{
    // Neither broken model line may keep the job from the thumbnails: one has a comma before a
    // closing brace, which JSON does not allow, the other stops in the middle of an object.
    QTest::addColumn<QByteArray>("beside"); // what else the page holds
    QTest::newRow("only thumbnails") << QByteArray();
    QTest::newRow("a model line that does not parse")
        << QByteArray("    modelExport: {\"main\":{\"photo-models\":[{\"data\":{\"id\":\"9\",},\n");
    QTest::newRow("a model line cut short")
        << QByteArray("    modelExport: {\"main\":{\"photo-models\":[{\"data\":{\"id\":\"9\"");
}

void TestDownloadJob::thumbnailsWithoutMarkers()
{
    QFETCH(QByteArray, beside);
    const QString first = host() + u"/live/65535/51234567890_0a1b2c3d4e_z.jpg"_s;
    const QString second = host() + u"/live/65535/51234567891_5f6e7d8c9b.jpg"_s;
    m_server.serve("/live/65535/51234567890_0a1b2c3d4e_o.jpg", photoBytes(u"first"_s));
    m_server.serve("/live/65535/51234567891_5f6e7d8c9b.jpg", photoBytes(u"second"_s));
    // Two images from the same host that are no photos of the gallery, the second with its src on
    // a line of its own. The exact request list below fails if either is taken for a photo.
    const QByteArray others = "<img src=\"" + host().toUtf8() +
                              "/images/spaceball.gif\">\n<img class=\"avatar\"\n  src=\"" +
                              host().toUtf8() + "/buddyicons/12345678@N00_r.jpg\">\n";
    m_server.serve("/photos/someone/", others + imageTags({first, second}) + beside);
    FakeWindow window(site(u"photos/someone/"_s), folder());
    window.setOnlyCurrentPage(true);
    run(window);
    QCOMPARE(photoRequests(m_server),
             (QStringList{u"51234567890_0a1b2c3d4e_o.jpg"_s, u"51234567891_5f6e7d8c9b.jpg"_s}));
    // The first address ends in the size code "z" and is fetched as "o"; the second has no code
    // and is fetched unchanged. Both are saved without a code.
    QCOMPARE(folderEntries(folder()),
             (QStringList{u"51234567890_0a1b2c3d4e.jpg"_s, u"51234567891_5f6e7d8c9b.jpg"_s}));
    QCOMPARE(window.log().last(), Done);
}

void TestDownloadJob::redirectedOriginalFallsBackToLarge()
{
    m_server.serve("/photos/someone/", page({photo(u"1_aa_m.jpg"_s)}));
    // A redirect of the original counts as a refusal, as the picture it leads to is not the photo.
    // The job goes on to the large size, and the placeholder does not appear among the photo
    // requests.
    m_server.redirect("/live/1234/1_aa_o.jpg", photo(u"unavailable.png"_s));
    m_server.serve("/live/1234/1_aa_b.jpg", jpeg("large size"));
    FakeWindow window(site(u"photos/someone/"_s), folder());
    window.setOnlyCurrentPage(true);
    run(window);
    QCOMPARE(photoRequests(m_server), (QStringList{u"1_aa_o.jpg"_s, u"1_aa_b.jpg"_s}));
    QCOMPARE(fileBytes(m_folder->filePath(u"1_aa.jpg"_s)), jpeg("large size"));
    QCOMPARE(window.log().last(), Done);
}

void TestDownloadJob::photoFailingEverywhereTriesElevenAddresses()
{
    m_server.serve("/photos/someone/", page({photo(u"1_aa_m.jpg"_s), photo(u"2_bb_m.jpg"_s)}));
    m_server.serve("/live/1234/2_bb_o.jpg", jpeg("second"));
    FakeWindow window(site(u"photos/someone/"_s), folder());
    window.setOnlyCurrentPage(true);
    run(window);
    // Eight different sizes, the original first and then the seven codes of the loop, followed by
    // three more tries of the original: 1 + 7 + 3 = 11. The second photo comes after that, so one
    // photo's failure does not end the job.
    QStringList expected{u"1_aa_o.jpg"_s};
    for (const char *code : {"b", "z", "c", "n", "m", "t", "q"})
        expected.append(u"1_aa_"_s + QLatin1String(code) + u".jpg"_s);
    expected << u"1_aa_o.jpg"_s << u"1_aa_o.jpg"_s << u"1_aa_o.jpg"_s << u"2_bb_o.jpg"_s;
    QCOMPARE(photoRequests(m_server), expected);
    QCOMPARE(
        window.log(),
        (QStringList{Reading, u"Downloading photo (1_aa)"_s, u"Cannot download photo \"1_aa\"."_s,
                     u"Downloading photo (2_bb)"_s, u"Saved 1 of 2 photos."_s, Done}));
    QVERIFY(window.messages().isEmpty());
    QCOMPARE(QDir(folder()).entryList(QDir::Files | QDir::Hidden), QStringList{u"2_bb.jpg"_s});
}

void TestDownloadJob::unusableFileNameIsPassedOver()
{
    // A UTF-8 page, so the paragraph separators reach the name as such.
    m_server.serve("/photos/someone/",
                   "\xEF\xBB\xBF" +
                       page({site(u"live/1234/"_s), site(u"live/.."_s), photo(u".bashrc"_s),
                             photo(u"run.sh"_s), photo(u"spoof\u2029Done\u2029.jpg"_s),
                             photo(u"3_cc.jpg"_s)}));
    m_server.serve("/live/1234/3_cc.jpg", jpeg("fine"));
    // This file and the script are really served, so that they stay out of the folder because of
    // their names and not for want of an answer.
    m_server.serve("/live/1234/.bashrc", "alias ls=rm");
    m_server.serve("/live/1234/run.sh", "#!/bin/sh");
    FakeWindow window(site(u"photos/someone/"_s), folder());
    window.setOnlyCurrentPage(true);
    run(window);
    QCOMPARE(photoRequests(m_server), QStringList{u"3_cc.jpg"_s});
    QCOMPARE(window.log(),
             (QStringList{Reading, u"Downloading photo ()"_s, u"Cannot download photo \"\"."_s,
                          u"Downloading photo (..)"_s, u"Cannot download photo \"..\"."_s,
                          u"Downloading photo (.bashrc)"_s, u"Cannot download photo \".bashrc\"."_s,
                          u"Downloading photo (run.sh)"_s, u"Cannot download photo \"run.sh\"."_s,
                          u"Downloading photo (spoof\uFFFDDone\uFFFD)"_s,
                          u"Cannot download photo \"spoof\uFFFDDone\uFFFD\"."_s,
                          u"Downloading photo (3_cc)"_s, u"Saved 1 of 6 photos."_s, Done}));
    QCOMPARE(folderEntries(folder()), QStringList{u"3_cc.jpg"_s});
}

void TestDownloadJob::overwrite_data()
{
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<QList<MessageAnswer>>("answers");
    QTest::addColumn<QByteArray>("firstAfter");
    QTest::addColumn<int>("questions");
    QTest::addColumn<bool>("secondSaved");

    QTest::newRow("ticked replaces without asking")
        << true << QList<MessageAnswer>() << jpeg("new") << 0 << true;
    QTest::newRow("yes replaces") << false << QList<MessageAnswer>{MessageAnswer::Yes}
                                  << jpeg("new") << 1 << true;
    QTest::newRow("no skips, next photo follows")
        << false << QList<MessageAnswer>{MessageAnswer::No} << QByteArray("old") << 1 << true;
    // Cancel differs from No in what follows: the second photo is not saved and the log does not
    // end in Done, though the first file is kept in both cases.
    QTest::newRow("cancel ends the job")
        << false << QList<MessageAnswer>{MessageAnswer::Cancel} << QByteArray("old") << 1 << false;
}

void TestDownloadJob::overwrite()
{
    QFETCH(bool, ticked);
    QFETCH(QList<MessageAnswer>, answers);
    QFETCH(QByteArray, firstAfter);
    QFETCH(int, questions);
    QFETCH(bool, secondSaved);

    serveTwoPhotosFirstSaved("old");
    FakeWindow window(site(u"photos/someone/"_s), folder());
    window.setOnlyCurrentPage(true);
    window.setOverwrite(ticked);
    window.setAnswers(answers);
    run(window);

    QCOMPARE(fileBytes(m_folder->filePath(u"1_aa.jpg"_s)), firstAfter);
    QCOMPARE(QFile::exists(m_folder->filePath(u"2_bb.jpg"_s)), secondSaved);
    QCOMPARE(window.messages().size(), questions);
    if (questions > 0) {
        QCOMPARE(window.messages()[0].kind, MessageKind::Confirmation);
        QVERIFY(window.messages()[0].text.startsWith(u"The file \"1_aa.jpg\" already exists."_s));
    }
    // Compares two truth values: Done must be last exactly when the second photo was saved, so the
    // Cancel row checks that it is missing.
    QCOMPARE(window.log().last() == Done, secondSaved);
    // A photo kept by No is counted as kept; replacing it saves both.
    QCOMPARE(window.log().contains(u"Saved 1 of 2 photos, kept 1 already in the folder."_s),
             answers == QList<MessageAnswer>{MessageAnswer::No});
}

void TestDownloadJob::answersForEveryPhoto_data()
{
    using A = MessageAnswer;
    QTest::addColumn<QList<MessageAnswer>>("answers");
    QTest::addColumn<int>("questions");
    QTest::addColumn<QStringList>("replaced"); // of the three already in the folder
    QTest::addColumn<QStringList>("closing");  // the log's last lines
    QTest::addColumn<JobSummary::End>("end");

    const QStringList all{u"1_aa"_s, u"2_bb"_s, u"3_cc"_s};
    // Four photos on the page, three of them in the folder already: with each of those kept, the
    // new one is the 1 of 4, and a kept photo is counted apart from failures.
    const QStringList keptAll{u"Saved 1 of 4 photos, kept 3 already in the folder."_s, Done};
    QTest::newRow("Yes to each") << QList<A>{A::Yes, A::Yes, A::Yes} << 3 << all
                                 << QStringList{Done} << JobSummary::End::Done;
    QTest::newRow("Yes to All") << QList<A>{A::YesToAll} << 1 << all << QStringList{Done}
                                << JobSummary::End::Done;
    QTest::newRow("No to each") << QList<A>{A::No, A::No, A::No} << 3 << QStringList() << keptAll
                                << JobSummary::End::Done;
    QTest::newRow("No to All") << QList<A>{A::NoToAll} << 1 << QStringList() << keptAll
                               << JobSummary::End::Done;
    // An answer for all holds from the photo it is given for and does not reach back. The No keeps
    // 1_aa; Yes to All at 2_bb replaces 2_bb and 3_cc without a third question. With the new 4_dd
    // that makes 3 saved and 1 kept.
    QTest::newRow("No, then Yes to All")
        << QList<A>{A::No, A::YesToAll} << 2 << QStringList{u"2_bb"_s, u"3_cc"_s}
        << QStringList{u"Saved 3 of 4 photos, kept 1 already in the folder."_s, Done}
        << JobSummary::End::Done;
    QTest::newRow("Cancel") << QList<A>{A::Cancel} << 1 << QStringList()
                            << QStringList{u"Downloading photo (1_aa)"_s}
                            << JobSummary::End::Stopped;
}

void TestDownloadJob::answersForEveryPhoto()
{
    QFETCH(QList<MessageAnswer>, answers);
    QFETCH(int, questions);
    QFETCH(QStringList, replaced);
    QFETCH(QStringList, closing);
    QFETCH(JobSummary::End, end);

    // A gallery saved before, that has gained one photo since.
    const QStringList names{u"1_aa"_s, u"2_bb"_s, u"3_cc"_s, u"4_dd"_s};
    QStringList images;
    for (const QString &name : names) {
        images.append(photo(name + u"_m.jpg"_s));
        m_server.serve("/live/1234/" + name.toUtf8() + "_o.jpg", jpeg("new " + name.toUtf8()));
        // The fourth photo has no file yet, so no question is due for it. It is saved after each
        // set of answers except Cancel, which ends the job before it.
        if (name != u"4_dd")
            writeFile(m_folder->filePath(name + u".jpg"_s), "saved before");
    }
    m_server.serve("/photos/someone/", page(images));
    FakeWindow window(site(u"photos/someone/"_s), folder());
    window.setOnlyCurrentPage(true);
    window.setOverwrite(false);
    window.setAnswers(answers);
    const PhotoFiles files;
    const JobSummary summary = window.press(m_service, files, m_settings, WaitSecond);

    QCOMPARE(window.messages().size(), questions);
    QCOMPARE(summary.end, end);
    QCOMPARE(summary.failed, 0);
    // Rebuilt in page order, as the comparison below is for order as well as content.
    QStringList requested;
    for (const QString &name : names.mid(0, 3)) {
        const bool isReplaced = replaced.contains(name);
        QCOMPARE(fileBytes(m_folder->filePath(name + u".jpg"_s)),
                 isReplaced ? jpeg("new " + name.toUtf8()) : QByteArray("saved before"));
        if (isReplaced)
            requested.append(name + u"_o.jpg"_s);
    }
    if (end == JobSummary::End::Done)
        requested.append(u"4_dd_o.jpg"_s);        // the new photo, whatever the answers
    QCOMPARE(photoRequests(m_server), requested); // a kept photo costs no request
    // Compares as many lines from the end of the log as the row gives, so the reading and
    // downloading lines before them do not have to be repeated in each row.
    QCOMPARE(window.log().mid(window.log().size() - closing.size()), closing);
}

void TestDownloadJob::yesThenFailuresKeepsTheOldFile()
{
    m_server.serve("/photos/someone/", page({photo(u"1_aa_m.jpg"_s)}));
    writeFile(m_folder->filePath(u"1_aa.jpg"_s), "the user's photo");
    FakeWindow window(site(u"photos/someone/"_s), folder());
    window.setOnlyCurrentPage(true);
    window.setOverwrite(false);
    window.setAnswers({MessageAnswer::Yes});
    run(window);
    // The photo has no route, so the full series of eleven attempts runs after the Yes. The old
    // file survives because it is replaced only once a new photo has arrived complete; the answer
    // alone does not remove it.
    QCOMPARE(photoRequests(m_server).size(), 11);
    QCOMPARE(window.messages().size(), 1); // asked once, not again at each attempt
    QCOMPARE(fileBytes(m_folder->filePath(u"1_aa.jpg"_s)), "the user's photo");
    QCOMPARE(QDir(folder()).entryList(QDir::Files | QDir::Hidden), QStringList{u"1_aa.jpg"_s});
    QCOMPARE(window.log().mid(1),
             (QStringList{u"Downloading photo (1_aa)"_s, u"Cannot download photo \"1_aa\"."_s,
                          u"Saved 0 of 1 photos."_s, Done}));
}

void TestDownloadJob::fileThatCannotBeReplaced_data()
{
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<int>("questions");
    QTest::newRow("automatic overwrite") << true << 0;
    QTest::newRow("asked, then yes") << false << 1;
}

void TestDownloadJob::fileThatCannotBeReplaced()
{
    QFETCH(bool, ticked);
    QFETCH(int, questions);
    serveTwoPhotosFirstSaved("locked");
    FakeWindow window(site(u"photos/someone/"_s), folder());
    window.setOnlyCurrentPage(true);
    window.setOverwrite(ticked);
    window.setAnswers({MessageAnswer::Yes});
    run(window, LockedFiles());

    // Told once: nothing would change at a later attempt.
    QStringList expected(questions, QString());
    // The list starts with one empty text for each question, so after a question it is {"",
    // "Cannot overwrite ..."} and without one just the message. The wording of the question is
    // blanked below to match, leaving the number and order of the boxes to compare.
    expected += u"Cannot overwrite file \"1_aa.jpg\"."_s;
    QStringList shown = window.messageTexts();
    if (questions > 0)
        shown[0].clear();
    QCOMPARE(shown, expected);
    QCOMPARE(fileBytes(m_folder->filePath(u"1_aa.jpg"_s)), "locked");
    // The refusal is noticed before the transfer, so the first photo costs no request, and the job
    // goes on to the second.
    QCOMPARE(photoRequests(m_server), QStringList{u"2_bb_o.jpg"_s});
    QCOMPARE(window.log().mid(1),
             (QStringList{u"Downloading photo (1_aa)"_s, u"Cannot download photo \"1_aa\"."_s,
                          u"Downloading photo (2_bb)"_s, u"Saved 1 of 2 photos."_s, Done}));
}

void TestDownloadJob::twoPhotosWithOneName()
{
    // Two addresses that name no photo file of the host's form are two photos, of one name.
    m_server.serve("/photos/someone/",
                   page({site(u"live/a/sunset_m.jpg"_s), site(u"live/b/sunset_m.jpg"_s)}));
    m_server.serve("/live/a/sunset_o.jpg", jpeg("first"));
    m_server.serve("/live/b/sunset_o.jpg", jpeg("second"));
    FakeWindow window(site(u"photos/someone/"_s), folder());
    window.setOnlyCurrentPage(true);
    run(window);
    QCOMPARE(fileBytes(m_folder->filePath(u"sunset.jpg"_s)), jpeg("first"));
    // The first request is the page and is skipped. The second photo is not even asked for,
    // because its name was taken by a photo of the same job; it counts as failed, and the first
    // file keeps its bytes.
    QCOMPARE(m_server.requestedPaths().mid(1), QByteArrayList{"/live/a/sunset_o.jpg"});
    QCOMPARE(
        window.log().mid(1),
        (QStringList{u"Downloading photo (sunset)"_s, u"Downloading photo (sunset)"_s,
                     u"Cannot download photo \"sunset\"."_s, u"Saved 1 of 2 photos."_s, Done}));
}

void TestDownloadJob::photoStallingTwiceInARowIsGivenUp()
{
    // Half a body and then silence, which differs from an error status: the connection stays open,
    // so the service's time limit is what ends the attempt.
    Route silent{200, jpeg(QByteArray(20000, 'p')), {}, ReplyMode::StallMidBody, 0, 429, {}};
    m_server.setFallback(silent); // every size of the first photo goes silent halfway
    m_server.serve("/photos/someone/", page({photo(u"1_aa_m.jpg"_s), photo(u"2_bb_m.jpg"_s)}));
    m_server.serve("/live/1234/2_bb_o.jpg", jpeg("second"));
    // Short for a test, yet beyond the moments a loaded machine keeps the program from reading
    // the second photo's answer.
    DownloadService quickToGiveUp(std::chrono::milliseconds(1000));
    FakeWindow window(site(u"photos/someone/"_s), folder());
    window.setOnlyCurrentPage(true);
    const PhotoFiles files;
    window.press(quickToGiveUp, files, m_settings, WaitSecond);
    // Two silent sizes in a row end the photo, where eleven addresses would be tried if they were
    // refused at once. Each silence costs a full time limit, so the whole series would hold up the
    // job. The second photo is still fetched.
    QCOMPARE(photoRequests(m_server),
             (QStringList{u"1_aa_o.jpg"_s, u"1_aa_b.jpg"_s, u"2_bb_o.jpg"_s}));
    QCOMPARE(
        window.log(),
        (QStringList{Reading, u"Downloading photo (1_aa)"_s, u"Cannot download photo \"1_aa\"."_s,
                     u"Downloading photo (2_bb)"_s, u"Saved 1 of 2 photos."_s, Done}));
    QCOMPARE(folderEntries(folder()), QStringList{u"2_bb.jpg"_s});
}

void TestDownloadJob::photoUnderAnotherFolderIsOnePhoto()
{
    // Every page shows the same two photos under a server folder of its own.
    const auto shownIn = [this](int server) {
        const QString folder = site(u"live/"_s + QString::number(server) + u'/');
        return page({folder + u"1_aa_m.jpg"_s, folder + u"2_bb_z.jpg"_s});
    };
    // A photo named in the host's form is known by its name, not by its folder. Page 2 shows 1_aa
    // and 2_bb under live/2/, finds both known and ends the walk, so page 3 is not requested.
    m_server.serve("/photos/someone/", ogLine(site(u"photos/someone"_s)) + shownIn(1));
    for (int page = 2; page <= 4; ++page)
        m_server.serve("/photos/someone/page" + QByteArray::number(page) + '/', shownIn(page));
    // Answered under the first page's folder and no other, so the files can be saved only if the
    // address found first is the one kept.
    m_server.serve("/live/1/1_aa_o.jpg", jpeg("first"));
    m_server.serve("/live/1/2_bb_o.jpg", jpeg("second"));
    FakeWindow window(site(u"photos/someone/"_s), folder());
    run(window);
    QVERIFY(m_server.requestedPaths().contains("/photos/someone/page2/"));
    QVERIFY(!m_server.requestedPaths().contains("/photos/someone/page3/"));
    QCOMPARE(photoRequests(m_server), (QStringList{u"1_aa_o.jpg"_s, u"2_bb_o.jpg"_s}));
    QCOMPARE(window.log().last(), Done);
    QCOMPARE(folderEntries(folder()), (QStringList{u"1_aa.jpg"_s, u"2_bb.jpg"_s}));
}

void TestDownloadJob::folderUnderAPhotosNameIsPassedOver()
{
    serveTwoPhotosFirstSaved("unused");
    QFile::remove(m_folder->filePath(u"1_aa.jpg"_s));
    // Takes the place of the file the helper wrote. The photo is then passed over before any
    // request and without a message, and the folder has to be still there afterwards.
    QVERIFY(QDir(folder()).mkdir(u"1_aa.jpg"_s));
    FakeWindow window(site(u"photos/someone/"_s), folder());
    window.setOnlyCurrentPage(true);
    run(window);
    QCOMPARE(photoRequests(m_server), QStringList{u"2_bb_o.jpg"_s});
    QVERIFY(window.log().contains(u"Cannot download photo \"1_aa\"."_s));
    QVERIFY(QFileInfo(m_folder->filePath(u"1_aa.jpg"_s)).isDir());
    QVERIFY(window.messages().isEmpty());
}

void TestDownloadJob::folderThatRefusesWritingEndsTheJob()
{
    // A folder inside the temporary one, so that removing it during the job leaves the test's own
    // folder in place.
    const QString output = m_folder->filePath(u"out"_s);
    QVERIFY(QDir().mkdir(output));
    m_server.serve("/photos/someone/",
                   page({photo(u"1_aa_m.jpg"_s), photo(u"2_bb_m.jpg"_s), photo(u"3_cc_m.jpg"_s)}));
    for (const char *path :
         {"/live/1234/1_aa_o.jpg", "/live/1234/2_bb_o.jpg", "/live/1234/3_cc_o.jpg"})
        m_server.serve(path, jpeg(path));
    FakeWindow window(site(u"photos/someone/"_s), output);
    window.setOnlyCurrentPage(true);
    // The folder goes away once the first photo is in (a removed disk, a folder deleted).
    window.runAtLog(u"Downloading photo (2_bb)"_s,
                    [&output] { QVERIFY(QDir(output).removeRecursively()); });
    run(window);
    // One message for the folder instead of one for each photo: when nothing can be written there,
    // the photos that follow would fail in the same way, so the job ends without Done.
    QCOMPARE(window.messageTexts(),
             QStringList{u"Cannot save photos in \""_s + window.folderText() + u"\"."_s});
    QCOMPARE(photoRequests(m_server), QStringList{u"1_aa_o.jpg"_s}); // nothing asked for after it
    QCOMPARE(window.log().last(), u"Downloading photo (2_bb)"_s);
    QVERIFY(window.controlsEnabled());
}

void TestDownloadJob::abandonedPartFileIsRemoved()
{
    serveTwoPhotosFirstSaved("old");
    // Part files are named after the photo they belong to: a dot, the file name, a random piece
    // and ".part". The first belongs to a photo of this job and has no holder, so it is removed;
    // the second is locked; the third belongs to a photo that this job does not have, so it stays
    // too.
    const QString abandoned = m_folder->filePath(u".1_aa.jpg.killed1.part"_s);
    const QString held = m_folder->filePath(u".2_bb.jpg.running1.part"_s);
    const QString other = m_folder->filePath(u".9_zz.jpg.other1.part"_s);
    for (const QString &part : {abandoned, held, other})
        writeFile(part, "half a photo");
    // Another program writes this one now: it holds the part file's lock.
    QFile holder(held);
    // Must stay open until the job has run, since closing the descriptor releases the lock.
    QVERIFY(holder.open(QIODevice::ReadWrite));
    // An flock lock belongs to the open file, not to the process. The job's own attempt through
    // another descriptor is therefore refused just as if a different program held the lock, even
    // though both are in this process.
    QCOMPARE(::flock(holder.handle(), LOCK_EX | LOCK_NB), 0);
    FakeWindow window(site(u"photos/someone/"_s), folder());
    window.setOnlyCurrentPage(true);
    run(window);
    QCOMPARE(folderEntries(folder()),
             (QStringList{u".2_bb.jpg.running1.part"_s, u".9_zz.jpg.other1.part"_s, u"1_aa.jpg"_s,
                          u"2_bb.jpg"_s}));
    QCOMPARE(fileBytes(m_folder->filePath(u"2_bb.jpg"_s)), jpeg("second"));
}

void TestDownloadJob::failedRenameIsToldOnce()
{
    serveTwoPhotosFirstSaved("unused");
    // A folder, with something in it, under the first photo's name takes no rename.
    QFile::remove(m_folder->filePath(u"1_aa.jpg"_s));
    QVERIFY(QDir(folder()).mkpath(u"1_aa.jpg/inside"_s));
    FakeWindow window(site(u"photos/someone/"_s), folder());
    window.setOnlyCurrentPage(true);
    // With RenameFails the job takes the folder for a photo it may replace and downloads the new
    // one; the failure comes when the finished file is moved into place. It is told once and not
    // followed by other sizes, as these would meet the same folder, and the second photo is saved
    // as usual.
    run(window, RenameFails());
    QCOMPARE(window.messageTexts(), QStringList{u"Cannot overwrite file \"1_aa.jpg\"."_s});
    QCOMPARE(photoRequests(m_server), (QStringList{u"1_aa_o.jpg"_s, u"2_bb_o.jpg"_s}));
    QVERIFY(QFileInfo(m_folder->filePath(u"1_aa.jpg/inside"_s)).isDir());
    QCOMPARE(window.log().last(), Done);
}

void TestDownloadJob::slowDownIsWaitedOut_data()
{
    QTest::addColumn<QByteArray>("path"); // the page or the photo that is busy
    QTest::addColumn<int>("busyStatus");
    QTest::addColumn<int>("busyAnswers");
    QTest::addColumn<QByteArray>("retryAfter");
    QTest::addColumn<QStringList>("waits");

    const QStringList twoWaits{u"Waiting 10 seconds: the site asks to slow down."_s,
                               u"Waiting 20 seconds: the site asks to slow down."_s};
    // A photo host's refusal is answered a second later, then after pauses that find how long
    // it remembers requests (a minute's window a second past its end).
    QTest::newRow("photo, 429 without Retry-After")
        << QByteArray("/live/1234/1_aa_o.jpg") << 429 << 2 << QByteArray()
        << QStringList{u"Waiting 1 seconds: the site asks to slow down."_s,
                       u"Waiting 10 seconds: the site asks to slow down."_s};
    // A Retry-After from the server decides the length of the wait in place of the job's own
    // series, up to the limit of 300 seconds in the next row.
    QTest::newRow("photo, 503 with Retry-After in seconds")
        << QByteArray("/live/1234/1_aa_o.jpg") << 503 << 1 << QByteArray("3")
        << QStringList{u"Waiting 3 seconds: the site asks to slow down."_s};
    QTest::newRow("Retry-After above 300 s is cut")
        << QByteArray("/live/1234/1_aa_o.jpg") << 429 << 1 << QByteArray("86400")
        << QStringList{u"Waiting 300 seconds: the site asks to slow down."_s};
    // A page has a different series from a photo: two refusals give waits of 10 and 20 seconds,
    // where a photo's first wait is 1 second.
    QTest::newRow("the gallery's first read")
        << QByteArray("/photos/someone/page9/") << 429 << 2 << QByteArray() << twoWaits;
    // The photo keeps its size: the first refusal is the host's, five more are its waits.
    QStringList sixWaits;
    // Together 151 seconds, which the tests' wait second of 2 ms turns into about 0.3 seconds.
    for (int seconds : {1, 10, 20, 30, 30, 60})
        sixWaits.append(u"Waiting %1 seconds: the site asks to slow down."_s.arg(seconds));
    QTest::newRow("a photo host's six pauses, then the original")
        << QByteArray("/live/1234/1_aa_o.jpg") << 429 << 6 << QByteArray() << sixWaits;
}

void TestDownloadJob::slowDownIsWaitedOut()
{
    QFETCH(QByteArray, path);
    QFETCH(int, busyStatus);
    QFETCH(int, busyAnswers);
    QFETCH(QByteArray, retryAfter);
    QFETCH(QStringList, waits);

    const QString gallery = site(u"photos/someone/"_s);
    m_server.serve("/photos/someone/page9/", ogLine(gallery));
    m_server.serve("/photos/someone/", page({photo(u"1_aa_m.jpg"_s)}));
    m_server.serve("/live/1234/1_aa_o.jpg", jpeg("original"));
    // A copy of the route made above, so the real body stays in it: the path answers with the busy
    // status the given number of times and then as normal. This only works after the serve calls.
    Route busy = m_server.route(path);
    busy.busyStatus = busyStatus;
    busy.busyAnswers = busyAnswers;
    busy.retryAfter = retryAfter;
    m_server.setRoute(path, busy);

    FakeWindow window(site(u"photos/someone/page9/"_s), folder());
    run(window);
    QStringList expected{Reading};
    // Waits for a page come while it is being read, before the first photo's line; waits for a
    // photo come after that photo's line.
    if (path.startsWith("/photos/"))
        expected += waits;
    expected += u"Downloading photo (1_aa)"_s;
    if (path.startsWith("/live/"))
        expected += waits;
    QCOMPARE(window.log(), expected + QStringList{Done});
    QCOMPARE(fileBytes(m_folder->filePath(u"1_aa.jpg"_s)), jpeg("original"));
    // Each wait stands between two requests for the same address.
    QList<qint64> times;
    for (const RecordedRequest &request : m_server.requests()) {
        if (request.path == path)
            times.append(request.atMs);
    }
    // One request more than there are waits: each refusal is followed by a wait and the last
    // request succeeds. Another address in between, such as a smaller size, would not be counted
    // here and would leave too few.
    QCOMPARE(times.size(), waits.size() + 1);
    for (qsizetype i = 0; i < waits.size(); ++i) {
        // The second word of the log line is the number of seconds. For "Waiting 300 seconds" the
        // two requests must be at least 300 times 2 ms, or 600 ms, apart. There is no upper bound,
        // so a slow machine cannot fail the check.
        const qint64 seconds = waits[i].section(u' ', 1, 1).toLongLong();
        QCOMPARE_GE(times[i + 1] - times[i], seconds * WaitSecond.count());
    }
}

void TestDownloadJob::stopEndsAWait()
{
    m_server.serve("/photos/someone/", page({photo(u"1_aa_m.jpg"_s), photo(u"2_bb_m.jpg"_s)}));
    // Refuses far more often than the job would wait out, and asks for the longest wait the job
    // accepts, so it is Stop that ends this job.
    Route busy{429, "slow down", {}, ReplyMode::Normal, 1000, 429, "300"};
    m_server.setRoute("/live/1234/1_aa_o.jpg", busy);
    m_server.serve("/live/1234/2_bb_o.jpg", jpeg("second"));
    FakeWindow window(site(u"photos/someone/"_s), folder());
    window.setOnlyCurrentPage(true);
    window.pressStopAtLog(u"Waiting 300 seconds: the site asks to slow down."_s);
    run(window, PhotoFiles(), std::chrono::seconds(1)); // a real 300 s wait, ended by Stop
    // The refused photo waits behind the next one, which waits for the host.
    QCOMPARE(window.log().mid(1),
             (QStringList{u"Downloading photo (1_aa)"_s,
                          u"Waiting 300 seconds: the site asks to slow down."_s,
                          u"Downloading photo (2_bb)"_s}));
    // The second photo gets its log line but no request, as the wait holds for the host and not
    // just for the photo that was refused.
    QCOMPARE(photoRequests(m_server), QStringList{u"1_aa_o.jpg"_s});
    QVERIFY(window.messages().isEmpty());
    QVERIFY(folderEntries(folder()).isEmpty());
}

void TestDownloadJob::stop_data()
{
    QTest::addColumn<QString>("when");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("log");

    QTest::newRow("before the walk") << u"log"_s << QString() << QStringList{Reading};
    QTest::newRow("during the first read") << u"first"_s << QString() << QStringList{Reading};
    QTest::newRow("during page 1") << u"page1"_s << QString() << QStringList{Reading};
    // Page 1's photo is already being fetched while page 2 is read, hence its line. Page 2 has
    // been asked for, yet has no line of its own because it was never read to its end.
    QTest::newRow("during a later page")
        << u"page2"_s << QString() << QStringList{Reading, u"Downloading photo (1_aa)"_s};
    QTest::newRow("during a photo")
        << u"photo"_s << QString() << QStringList{Reading, u"Downloading photo (1_aa)"_s};
    QTest::newRow("during a listed photo's only size")
        << u"only size"_s << QString()
        << QStringList{Reading, u"Downloading photo (51234567890_0a1b2c3d4e)"_s};
}

void TestDownloadJob::stop()
{
    QFETCH(QString, when);
    QFETCH(QString, message);
    QFETCH(QStringList, log);

    const QString gallery = site(u"photos/someone/"_s);
    m_server.serve("/photos/someone/",
                   ogLine(gallery) + page({photo(u"1_aa_m.jpg"_s), photo(u"2_bb_m.jpg"_s)}));
    m_server.serve("/photos/someone/page2/", page({photo(u"3_cc_m.jpg"_s)}));
    m_server.serve("/live/1234/2_bb_o.jpg", jpeg("second"));
    QByteArrayList stalled; // Stop comes once each is asked for
    // Holds back the answer for a path and notes it, so that the stop can come at a known moment:
    // after the request has arrived and before it can finish.
    const auto stall = [&](const QByteArray &path) {
        m_server.stall(path);
        stalled.append(path);
    };
    // Both moments stall the same address. They differ in the option set below: "first" walks the
    // gallery and is stopped while the page is read for its og:url, "page1" reads one page and is
    // stopped in that read.
    if (when == u"page1" || when == u"first")
        stall("/photos/someone/");
    if (when == u"page2") {
        stall("/photos/someone/page2/");
        stall("/live/1234/1_aa_o.jpg"); // page 1's photos go on meanwhile
    }
    if (when == u"photo")
        stall("/live/1234/1_aa_o.jpg");
    if (when == u"only size") {
        // Its one attempt is its last: Stop cutting it is still no failure.
        const SitePhoto only{u"51234567890"_s, u"0a1b2c3d4e"_s, u"sq"_s};
        m_server.serve("/photos/someone/", albumPage(host(), gallery, {only}, 1));
        stall(sizePath(only, u"sq"_s).toUtf8());
    }

    FakeWindow window(gallery, folder());
    window.setOnlyCurrentPage(when != u"page2" && when != u"first");
    // Gives the connection its lifetime. It is declared after the window and the list that the
    // lambda refers to, so it is destroyed before them, and no later request can reach the lambda
    // once they are gone.
    QObject pressLater;
    if (when == u"log")
        window.pressStopAtLog(Reading);
    connect(&m_server, &TestHttpServer::requestArrived, &pressLater, [&] {
        const QList<QByteArray> asked = m_server.requestedPaths();
        const bool allAsked = std::all_of(stalled.begin(), stalled.end(),
                                          [&](const auto &path) { return asked.contains(path); });
        // An empty list means that Stop has been pressed or that this row presses it from the log.
        // With two stalled paths, as in the "page2" row, both have to be asked for, in whichever
        // order they come.
        if (stalled.isEmpty() || !allAsked)
            return;
        stalled.clear(); // one Stop
        // Queued, so that Stop is pressed from the event loop after the server has dealt with the
        // request, as a user's click would arrive.
        QMetaObject::invokeMethod(
            &pressLater, [&window] { window.pressStop(); }, Qt::QueuedConnection);
    });
    run(window);

    QCOMPARE(window.messageTexts(), message.isEmpty()
                                        ? QStringList()
                                        : QStringList{message.replace(u"{gallery}"_s, gallery)});
    QCOMPARE(window.log(), log);
    // Includes hidden files: a transfer cut by Stop must not leave its part file in the folder
    // either.
    QVERIFY(QDir(folder()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    QVERIFY(!photoRequests(m_server).contains(u"2_bb_o.jpg"_s));
    // One more enabling call than in a job that ends by itself, where the list is {false, true}.
    QCOMPARE(window.lockCalls(), (QList<bool>{false, true, true}));
}

void TestDownloadJob::hostilePage_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("served"); // photo addresses that answer
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("files");

    constexpr qsizetype MiB = 1024 * 1024;
    const QStringList noPhotos{u"Cannot find any photos."_s};
    // A line longer than any page's refuses the page as soon as it passes that length.
    const QStringList refused{u"Cannot open \""_s + site(u"photos/hostile/"_s) + u"\"."_s};
    QTest::newRow("64 MiB without a line break")
        << QByteArray(64 * MiB, 'a') << QStringList() << refused << QStringList();
    // A mebibyte on one line is still read as a page, just one without photos; the refused rows
    // have a single line of 17 million characters or more.
    QTest::newRow("only NUL bytes")
        << QByteArray(MiB, '\0') << QStringList() << noPhotos << QStringList();
    QTest::newRow("a million markers without images")
        << QByteArray("data-photo-owner=").repeated(1000000) + '\n' +
               QByteArray("data-photo-owner=<img\n").repeated(100000)
        << QStringList() << refused << QStringList();
    // Addresses past 8,192 characters are no photo's: never offered, whatever their last part.
    QTest::newRow("addresses of 100000 characters and of 1 MiB")
        << page({photo(QString(100000, u'a') + u"_m.jpg"_s),
                 photo(QString(99990, u'b') + u"/c_m.jpg"_s),
                 photo(QString(MiB, u'd') + u"/e_m.jpg"_s), photo(u"f_m.jpg"_s)})
        << QStringList{photo(QString(99990, u'b') + u"/c_o.jpg"_s), photo(u"f_o.jpg"_s)}
        << QStringList() << QStringList{u"f.jpg"_s};
    // The rest of the address has a fixed length, that of photo("/g_m.jpg"), so filling up with
    // 8192 minus that length gives exactly 8,192 characters, the longest address still taken. The
    // served one is as long, since "o" replaces "m".
    QTest::newRow("an address of 8192 characters is still one")
        << page({photo(QString(8192 - photo(u"/g_m.jpg"_s).size(), u'g') + u"/g_m.jpg"_s)})
        << QStringList{photo(QString(8192 - photo(u"/g_m.jpg"_s).size(), u'g') + u"/g_o.jpg"_s)}
        << QStringList() << QStringList{u"g.jpg"_s};
    QTest::newRow("a model line of 60 MiB")
        << "modelExport: {\"main\":{\"x\":\"" + QByteArray(60 * MiB, 'a') + "\"}},\n"
        << QStringList() << refused << QStringList();
    // A well-formed entry whose original has no address. It ends in a comma so that it can be
    // repeated, and the 0 behind the last one closes the array properly. The line comes to about
    // 3.7 million characters, which is still accepted, so the answer is that there are no photos.
    const QByteArray noSizes = "{\"id\":\"1\",\"sizes\":{\"data\":{\"o\":{}}}},";
    QTest::newRow("100000 entries without sizes")
        << "modelExport: {\"main\":[" + noSizes.repeated(100000) + "0]},\n"
        << QStringList() << noPhotos << QStringList();
    const SitePhoto repeated{u"77"_s, u"ab"_s, u"l"_s};
    QJsonArray thousand;
    // A thousand entries for one photo must come to one file, so repeats are dropped within a page
    // as they are between pages.
    for (int i = 0; i < 1000; ++i)
        thousand.append(photoEntry(host(), repeated));
    QTest::newRow("the same photo a thousand times")
        << modelLine(QJsonObject{{u"main"_s, thousand}})
        << QStringList{site().chopped(1) + sizePath(repeated, u"l"_s)} << QStringList()
        << QStringList{u"77_ab.jpg"_s};
    // page() gives UTF-8, so its result is turned back into text here and its units are copied as
    // they lie in memory, two bytes each, behind the little-endian mark FF FE. That fits a
    // little-endian machine. The accented name shows whether the decoding was right.
    const QString utf16 = QString::fromUtf8(page({photo(u"1_\u00E9t\u00E9_m.jpg"_s)}));
    QTest::newRow("UTF-16 with a byte-order mark")
        << QByteArray("\xFF\xFE") +
               QByteArray(reinterpret_cast<const char *>(utf16.utf16()), utf16.size() * 2)
        << QStringList{photo(u"1_\u00E9t\u00E9_o.jpg"_s)} << QStringList()
        << QStringList{u"1_\u00E9t\u00E9.jpg"_s};
    // Of the names that are answered, two are saved. "c:..:d.jpg" is cut behind its last colon and
    // becomes d.jpg, and "%00g.jpg" keeps its percent sign as plain text and is not decoded to a
    // zero byte. "..%2F..%2Fescape.jpg" begins with a dot and is dropped although the server has
    // it.
    QTest::newRow("hostile last parts")
        << page({site(u"live/.."_s), site(u"live/%2e%2e"_s), site(u"live/x/..%2F..%2Fescape.jpg"_s),
                 site(u"live/a\\..\\..\\b.jpg"_s), site(u"live/c:..:d.jpg"_s),
                 site(u"live/e\u0001\u007Ff.jpg"_s), site(u"live/%00g.jpg"_s)})
        << QStringList{site(u"live/x/..%2F..%2Fescape.jpg"_s), site(u"live/c:..:d.jpg"_s),
                       site(u"live/e\u0001\u007Ff.jpg"_s), site(u"live/%00g.jpg"_s)}
        << QStringList()
        // "%2e%2e" is no photo's name; a name with a dot first or a control character is none.
        << QStringList{u"%00g.jpg"_s, u"d.jpg"_s};
}

void TestDownloadJob::hostilePage()
{
    QFETCH(QByteArray, body);
    QFETCH(QStringList, served);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, files);

    // The route is the path as it travels in a request, with special characters percent-encoded; a
    // decoded path would not match what the server receives.
    for (const QString &address : served)
        m_server.serve(QUrl(address).path(QUrl::FullyEncoded).toUtf8(), jpeg("photo"));
    m_server.serve("/photos/hostile/", body);
    // One level below the test's folder, so that a file written outside the output folder would
    // land where the check on the parent can see it.
    const QString output = m_folder->filePath(u"out"_s);
    QVERIFY(QDir().mkdir(output));
    FakeWindow window(site(u"photos/hostile/"_s), output);
    window.setOnlyCurrentPage(true);
    run(window);

    QCOMPARE(window.messageTexts(), messages);
    QCOMPARE(folderEntries(m_folder->path()), QStringList{u"out"_s}); // nothing beside the folder
    QStringList saved = folderEntries(output);
    // Both lists are sorted, since the rows give their files without regard to the order in the
    // folder.
    saved.sort();
    files.sort();
    QCOMPARE(saved, files);
    for (const QString &request : photoRequests(m_server))
        QVERIFY2(request.size() < 100000, "a name no folder can hold is never transferred");
    // A refused page, or one without photos, ends the job with a message and no Done, so the last
    // line is checked just for the rows that expect no message.
    if (messages.isEmpty())
        QCOMPARE(window.log().last(), Done);
}

// Starts a QCoreApplication, which has the event loop that the network and queued calls need but
// no display. The generated file included after it holds the meta-object code for the class, which
// is needed here because the class is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestDownloadJob)
#include "tst_DownloadJob.moc"
