// Each photo's details beside it in a sidecar: what is written, when and from where, and a
// sidecar that cannot be written, never written through a link nor left half written.
#include "FakeApi.h"
#include "FakeWindow.h"
#include "ListingTestCase.h"
#include "PhotoFiles.h"
#include "PhotoHost.h"
#include "SidecarReading.h"
#include "TestFiles.h"
#include "TodaysAlbum.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <sys/file.h>

using namespace Shutterhoard;
using namespace Shutterhoard::Testing;
using namespace Qt::StringLiterals;

namespace {

// Passed to every job here as the length of one waited second, so a wait of three seconds would
// take about 30 ms.
constexpr std::chrono::milliseconds WaitSecond(10);

// A folder whose sidecars cannot be written.
class SidecarsRefused final : public PhotoFiles
{
public:
    // Fails at once and writes nothing. The rest of the base class stays in force, so photos must
    // reach the folder by another way than this method: sidecarThatCannotBeWritten still expects
    // all three saved.
    bool writeWhole(const QString &, const QByteArray &) const override { return false; }
};

} // namespace

// Each test serves an album or a photo page, runs a whole job on a FakeWindow, then checks what is
// left: the folder's entries, the log, the API calls and the sidecars read back. A sidecar is
// named after the photo's whole file name, extension included, with ".xmp" added.
class TestPhotoDetails : public ListingTestCase
{
    Q_OBJECT

private slots:
    void sidecarBesideEveryPhoto();
    void withoutTheOptionNothingChanges();
    void runAgainAddsTheDetails();
    void sidecarThatCannotBeWritten();
    void sidecarNameHoldingNoFile_data();
    void sidecarNameHoldingNoFile();
    void abandonedSidecarPartIsRemoved();
    void detailsOfThePageAlone();
    void singlePhotoAsksForItsInfo();
};

void TestPhotoDetails::sidecarBesideEveryPhoto()
{
    const QList<SitePhoto> photos = serveWholeAlbum();
    FakeWindow window(site(AlbumPath), folder());
    window.setDetails(true);
    QCOMPARE(runJob(window, WaitSecond).end, JobSummary::End::Done);
    // The page listed the album whole, and yet the API was asked: it tells the details.
    QCOMPARE(m_api->methods(), QStringList{AlbumMethod});
    // The dates checked further down come from this answer, so the listing call itself has to ask
    // for them.
    QVERIFY(m_api->calls().first().queryItemValue(u"extras"_s).contains(u"date_taken"_s));
    QStringList expected = savedNames(photos);
    // A photo saved as a.jpg must have a.jpg.xmp beside it. The comparison is of the whole folder,
    // so a leftover part file would fail it too.
    for (const QString &name : savedNames(photos))
        expected.append(name + u".xmp"_s);
    expected.sort();
    QCOMPARE(folderEntries(folder()), expected);

    using namespace PhotoFixtureDetails;
    const QMap<QString, QString> sidecar = readSidecar(sidecarOf(folder(), photos[1]));
    // The reader puts the language in front of the text for title, description and rights. The
    // accented letters show that the text keeps its encoding on the way into the file.
    QCOMPARE(sidecar.value(u"Xmp.dc.title"_s), u"lang=\"x-default\" A photo \u00E9t\u00E9"_s);
    QCOMPARE(sidecar.value(u"Xmp.dc.description"_s), u"lang=\"x-default\" "_s + Description);
    QCOMPARE(sidecar.value(u"Xmp.dc.subject"_s), Tags.join(u", "_s));
    QCOMPARE(sidecar.value(u"Xmp.dc.creator"_s), Owner);
    QCOMPARE(sidecar.value(u"Xmp.dc.source"_s), site(u"photos/someone/"_s + photos[1].id + u'/'));
    QCOMPARE(sidecar.value(u"Xmp.dc.rights"_s), u"lang=\"x-default\" CC BY 2.0"_s);
    QCOMPARE(sidecar.value(u"Xmp.xmpRights.WebStatement"_s),
             u"https://creativecommons.org/licenses/by/2.0/"_s);
    QCOMPARE(sidecar.value(u"Xmp.exif.DateTimeOriginal"_s), u"2024-07-14T10:20:30"_s);
    QCOMPARE(sidecar.value(u"Xmp.photoshop.DateCreated"_s), u"2024-07-14T10:20:30"_s);
    // Whole degrees, then decimal minutes and a letter for the hemisphere, with no sign: 51.396 /
    // 60 = 0.8566, so this is latitude 48.8566, and the longitude below is -2.3522.
    QCOMPARE(sidecar.value(u"Xmp.exif.GPSLatitude"_s), u"48,51.396000N"_s);
    QCOMPARE(sidecar.value(u"Xmp.exif.GPSLongitude"_s), u"2,21.132000W"_s);
    // The photo's file carries the date it was taken, in the computer's time zone.
    const QDateTime taken(QDate(2024, 7, 14), QTime(10, 20, 30), QTimeZone::systemTimeZone());
    QCOMPARE(QFileInfo(folder() + u'/' + savedNames({photos[1]}).first()).lastModified(), taken);
}

void TestPhotoDetails::withoutTheOptionNothingChanges()
{
    const QList<SitePhoto> photos = serveWholeAlbum();
    FakeWindow window(site(AlbumPath), folder());
    QCOMPARE(runJob(window, WaitSecond).end, JobSummary::End::Done);
    // The counterpart of sidecarBesideEveryPhoto: the same album costs no API call when details
    // are off.
    QVERIFY(m_api->calls().isEmpty()); // the page listed it whole
    QCOMPARE(folderEntries(folder()), savedNames(photos));
}

void TestPhotoDetails::runAgainAddsTheDetails()
{
    const QList<SitePhoto> photos = serveWholeAlbum();
    FakeWindow first(site(AlbumPath), folder());
    QCOMPARE(runJob(first, WaitSecond).end, JobSummary::End::Done);
    QCOMPARE(folderEntries(folder()), savedNames(photos));
    // Forgets the first run's downloads, so that the check after the second run counts that run's
    // requests alone.
    m_server.clearRequests();

    FakeWindow again(site(AlbumPath), folder());
    again.setDetails(true);
    // With overwriting off and "no to all" as the answer, every photo is kept. Its sidecar must be
    // written nonetheless, so details cannot depend on a download.
    again.setOverwrite(false);
    again.setAnswers({MessageAnswer::NoToAll});
    QCOMPARE(runJob(again, WaitSecond).end, JobSummary::End::Done);
    QVERIFY(photoRequests(m_server).isEmpty()); // the photos stay as they were
    for (const SitePhoto &photo : photos)
        QVERIFY(readSidecar(sidecarOf(folder(), photo)).contains(u"Xmp.exif.DateTimeOriginal"_s));
}

void TestPhotoDetails::sidecarThatCannotBeWritten()
{
    const QList<SitePhoto> photos = serveWholeAlbum();
    FakeWindow window(site(AlbumPath), folder());
    window.setDetails(true);
    const SidecarsRefused refused;
    const JobSummary summary = runJob(window, refused, WaitSecond);
    QCOMPARE(summary.end, JobSummary::End::Done);
    QCOMPARE(summary.saved, 3); // a photo without its details is saved all the same
    // One line for each photo, in the album's order, naming it by id and secret joined with an
    // underscore.
    QCOMPARE(window.log().filter(u"Cannot save details of photo"_s),
             (QStringList{u"Cannot save details of photo \""_s + photos[0].id + u'_' +
                              photos[0].secret + u"\"."_s,
                          u"Cannot save details of photo \""_s + photos[1].id + u'_' +
                              photos[1].secret + u"\"."_s,
                          u"Cannot save details of photo \""_s + photos[2].id + u'_' +
                              photos[2].secret + u"\"."_s}));
    QCOMPARE(window.log().last(), u"Done"_s);
    // Neither a sidecar nor a part file remains after the refusals.
    QCOMPARE(folderEntries(folder()), savedNames(photos));
}

void TestPhotoDetails::sidecarNameHoldingNoFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a link to a file outside the folder") << u"link"_s;
    // A plain existence check follows links and reports this name as free, so it needs a case of
    // its own.
    QTest::newRow("a link to nothing, outside the folder") << u"dangling link"_s;
    QTest::newRow("a folder") << u"folder"_s;
}

// Never written through: what stands under the sidecar's name, and what a link points to, stay
// as they were, and the photo is saved all the same.
void TestPhotoDetails::sidecarNameHoldingNoFile()
{
    QFETCH(QString, kind);
    const QList<SitePhoto> photos = serveWholeAlbum(2);
    const QString sidecar = sidecarOf(folder(), photos[0]);
    // A separate folder, so that anything written through the link shows up there and not among
    // the photos.
    const QTemporaryDir outside;
    const QString pointedTo = outside.filePath(u"elsewhere.xmp"_s);
    // Only this kind gets a target. For the dangling link the path stays empty, and a write
    // through it would create the file.
    if (kind == u"link"_s)
        writeFile(pointedTo, "not the program's");
    if (kind == u"folder"_s)
        QVERIFY(QDir().mkdir(sidecar));
    else
        QVERIFY(QFile::link(pointedTo, sidecar));

    FakeWindow window(site(AlbumPath), folder());
    window.setDetails(true);
    const JobSummary summary = runJob(window, WaitSecond);
    QCOMPARE(summary.end, JobSummary::End::Done);
    QCOMPARE(summary.saved, 2);
    // Exactly one complaint: the second photo's sidecar name is free and must cause none.
    QCOMPARE(window.log().filter(u"details of photo"_s),
             QStringList{u"Cannot save details of photo \""_s + photos[0].id + u'_' +
                         photos[0].secret + u"\"."_s});
    if (kind == u"folder"_s) {
        QVERIFY(QFileInfo(sidecar).isDir());
    } else {
        // Still a link to the same place: replacing it with a regular file would fail here, even
        // with the target untouched.
        QCOMPARE(QFileInfo(sidecar).symLinkTarget(), pointedTo);
        QCOMPARE(folderEntries(outside.path()),
                 kind == u"link"_s ? QStringList{u"elsewhere.xmp"_s} : QStringList());
        QCOMPARE(fileBytes(pointedTo), kind == u"link"_s ? "not the program's" : "");
    }
    QVERIFY(readSidecar(sidecarOf(folder(), photos[1])).contains(u"Xmp.dc.title"_s));
}

// A run killed while it wrote a sidecar under a named part file leaves it to the next run.
void TestPhotoDetails::abandonedSidecarPartIsRemoved()
{
    const QList<SitePhoto> photos = serveWholeAlbum(2);
    const QString first = savedNames({photos[0]}).first() + u".xmp"_s;
    const QString second = savedNames({photos[1]}).first() + u".xmp"_s;
    // A part file's name is a dot, the sidecar's name, a word of its own and ".part": for a.jpg
    // that gives .a.jpg.xmp.killed1.part.
    const QString abandoned = u'.' + first + u".killed1.part"_s;
    const QString held = u'.' + second + u".running1.part"_s;
    for (const QString &part : {abandoned, held})
        writeFile(folder() + u'/' + part, "half a sidecar");
    // Another program writes this one now: it holds the part file's lock.
    QFile holder(folder() + u'/' + held);
    QVERIFY(holder.open(QIODevice::ReadWrite));
    // The lock belongs to this open file, so it also counts against another opening of the file
    // within the same process. It lasts until holder is closed, which is after the folder has been
    // checked. LOCK_NB makes a failure show at once instead of blocking the test.
    QCOMPARE(::flock(holder.handle(), LOCK_EX | LOCK_NB), 0);

    FakeWindow window(site(AlbumPath), folder());
    window.setDetails(true);
    QCOMPARE(runJob(window, WaitSecond).end, JobSummary::End::Done);
    // The unlocked part is gone and the locked one remains, yet the second photo still gets its
    // sidecar: someone else's part file does not block it.
    QStringList expected = savedNames(photos) + QStringList{first, second, held};
    expected.sort();
    QCOMPARE(folderEntries(folder()), expected);
}

// The API refuses: the page's model gives what it has, read as the UTF-8 its answer declares.
void TestPhotoDetails::detailsOfThePageAlone()
{
    const QList<SitePhoto> photos = serveWholeAlbum(2);
    m_api->failNext(FakeApi::failure(2, u"Unknown user"_s), 10);
    FakeWindow window(site(AlbumPath), folder());
    window.setDetails(true);
    // Refused details do not fail the job.
    QCOMPARE(runJob(window, WaitSecond).end, JobSummary::End::Done);
    const QMap<QString, QString> sidecar = readSidecar(sidecarOf(folder(), photos[0]));
    // Each accented letter is two bytes in UTF-8; read one byte at a time, it would come out as
    // two wrong characters.
    QCOMPARE(sidecar.value(u"Xmp.dc.title"_s), u"lang=\"x-default\" A photo \u00E9t\u00E9"_s);
    // The date is absent here, while the tests with a working API find it, which shows that these
    // details came from the page.
    QVERIFY(!sidecar.contains(u"Xmp.exif.DateTimeOriginal"_s));
    QCOMPARE(sidecar.value(u"Xmp.dc.source"_s),
             site(u"photos/someone/"_s + photos[0].id + u'/')); // the gallery's member
}

void TestPhotoDetails::singlePhotoAsksForItsInfo()
{
    const QList<SitePhoto> photos = makePhotos(1, u"o"_s);
    servePhotos(photos);
    const QString address = u"photos/someone/"_s + photos[0].id + u'/';
    QJsonObject model = photosModel(host(), photos, u"photo-models"_s);
    // The address ends in a slash, which the server's path keeps; chopped(1) drops it from the
    // address given to the page builder.
    m_server.servePage(u'/' + address.toUtf8(),
                       galleryPage(host(), site(address.chopped(1)), photos, model, siteKey()));
    m_api->setSizes(photos[0]);
    FakeWindow window(site(address), folder());
    window.setDetails(true);
    QCOMPARE(runJob(window, WaitSecond).end, JobSummary::End::Done);
    // The info call is the only one made, although sizes are set up on the API as well.
    QCOMPARE(m_api->methods(), QStringList{u"flickr.photos.getInfo"_s});
    const QMap<QString, QString> sidecar = readSidecar(sidecarOf(folder(), photos[0]));
    QCOMPARE(sidecar.value(u"Xmp.dc.creator"_s), PhotoFixtureDetails::Owner);
    QCOMPARE(sidecar.value(u"Xmp.exif.DateTimeOriginal"_s), u"2024-07-14T10:20:30"_s);
    QCOMPARE(sidecar.value(u"Xmp.dc.subject"_s), PhotoFixtureDetails::Tags.join(u", "_s));
}

// Runs the tests on a core application, with an event loop but no display.
QTEST_GUILESS_MAIN(TestPhotoDetails)
#include "tst_PhotoDetails.moc"
