#include "DetailsSidecar.h"
#include "FakeWindow.h"
#include "ListingTestCase.h"
#include "PhotoFiles.h"
#include "PhotoHost.h"
#include "TestFiles.h"
#include "TodaysAlbum.h"

#include <exiv2/exiv2.hpp>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QXmlStreamReader>

#include <sys/file.h>

using namespace Shutterhoard;
using namespace Shutterhoard::Testing;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(Shutterhoard::MessageAnswer)

namespace {

constexpr std::chrono::milliseconds WaitSecond(10);

// The sidecar as photo managers read it: exiv2's properties by key, each as exiv2 writes it
// out; empty when exiv2 or an XML reader refuses it.
QMap<QString, QString> readPacket(const QByteArray &packet)
{
    QXmlStreamReader xml(packet);
    while (!xml.atEnd())
        xml.readNext();
    if (xml.hasError())
        return {};
    Exiv2::XmpData xmp;
    if (Exiv2::XmpParser::decode(xmp, packet.toStdString()) != 0)
        return {};
    QMap<QString, QString> properties;
    for (const Exiv2::Xmpdatum &property : xmp)
        properties.insert(QString::fromStdString(property.key()),
                          QString::fromStdString(property.toString()));
    return properties;
}

QMap<QString, QString> readSidecar(const QString &path)
{
    return readPacket(fileBytes(path));
}

// A photo manager's sidecar: an edit history (a sequence of structures in its own namespace),
// a rating, the user's keywords (one the site tells too) and a title in a second language.
QByteArray otherProgramsSidecar()
{
    return "<?xml version='1.0' encoding='UTF-8'?>\n"
           "<x:xmpmeta xmlns:x='adobe:ns:meta/' x:xmptk='XMP Core 4.4.0-Exiv2'>\n"
           " <rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\n"
           "  <rdf:Description rdf:about='' xmlns:xmp='http://ns.adobe.com/xap/1.0/'\n"
           "    xmlns:dc='http://purl.org/dc/elements/1.1/' "
           "xmlns:darktable='http://darktable.sf.net/'\n"
           "    xmp:Rating='4' darktable:history_end='2'>\n"
           "   <darktable:history><rdf:Seq>\n"
           "     <rdf:li darktable:num='0' darktable:operation='exposure' "
           "darktable:params='0000'/>\n"
           "     <rdf:li darktable:num='1' darktable:operation='colorin' "
           "darktable:params='1111'/>\n"
           "   </rdf:Seq></darktable:history>\n"
           "   "
           "<dc:subject><rdf:Bag><rdf:li>mine</rdf:li><rdf:li>sea</rdf:li></rdf:Bag></dc:subject>\n"
           "   <dc:title><rdf:Alt><rdf:li xml:lang='x-default'>My title</rdf:li>\n"
           "     <rdf:li xml:lang='de-DE'>Mein Titel</rdf:li></rdf:Alt></dc:title>\n"
           "  </rdf:Description>\n"
           " </rdf:RDF>\n"
           "</x:xmpmeta>\n";
}

// The sidecar as ExifTool reads it: its tags by group and name, structures whole; empty when
// ExifTool is not there or refuses it.
QJsonObject exifToolTags(const QString &path)
{
    QProcess exifTool;
    exifTool.start(u"exiftool"_s, {u"-j"_s, u"-G1"_s, u"-struct"_s, u"-XMP:all"_s, path});
    if (!exifTool.waitForFinished() || exifTool.exitCode() != 0)
        return {};
    return QJsonDocument::fromJson(exifTool.readAllStandardOutput()).array().first().toObject();
}

QString sidecarOf(const QString &folder, const SitePhoto &photo)
{
    return folder + u'/' + savedNames({photo}).first() + u".xmp"_s;
}

// A folder whose sidecars cannot be written.
class SidecarsRefused final : public PhotoFiles
{
public:
    bool writeWhole(const QString &, const QByteArray &) const override { return false; }
};

} // namespace

// Each photo's details beside it in a sidecar: what is written, when, and what is never lost.
class TestPhotoDetails : public ListingTestCase
{
    Q_OBJECT

private slots:
    void sidecarBesideEveryPhoto();
    void withoutTheOptionNothingChanges();
    void existingPhoto_data();
    void existingPhoto();
    void anotherProgramsSidecarSurvives_data();
    void anotherProgramsSidecarSurvives();
    void sidecarsMergedOrLeft_data();
    void sidecarsMergedOrLeft();
    void runAgainAddsTheDetails();
    void sidecarThatCannotBeWritten();
    void sidecarNameHoldingNoFile_data();
    void sidecarNameHoldingNoFile();
    void abandonedSidecarPartIsRemoved();
    void detailsOfThePageAlone();
    void singlePhotoAsksForItsInfo();

private:
    // An album whose page lists every photo, fetched to its end.
    QList<SitePhoto> serveAlbum(int count = 3);
    JobSummary run(FakeWindow &window, const PhotoFiles &files = PhotoFiles());
};

QList<SitePhoto> TestPhotoDetails::serveAlbum(int count)
{
    const QList<SitePhoto> photos = makePhotos(count);
    ListingTestCase::serveAlbum(photos, count);
    return photos;
}

JobSummary TestPhotoDetails::run(FakeWindow &window, const PhotoFiles &files)
{
    return window.press(m_service, files, m_settings, WaitSecond);
}

void TestPhotoDetails::sidecarBesideEveryPhoto()
{
    const QList<SitePhoto> photos = serveAlbum();
    FakeWindow window(site(AlbumPath), folder());
    window.setDetails(true);
    QCOMPARE(run(window).end, JobSummary::End::Done);
    // The page listed the album whole, and yet the API was asked: it tells the details.
    QCOMPARE(m_api->methods(), QStringList{AlbumMethod});
    QVERIFY(m_api->calls().first().queryItemValue(u"extras"_s).contains(u"date_taken"_s));
    QStringList expected = savedNames(photos);
    for (const QString &name : savedNames(photos))
        expected.append(name + u".xmp"_s);
    expected.sort();
    QCOMPARE(folderEntries(folder()), expected);

    using namespace PhotoFixtureDetails;
    const QMap<QString, QString> sidecar = readSidecar(sidecarOf(folder(), photos[1]));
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
    QCOMPARE(sidecar.value(u"Xmp.exif.GPSLatitude"_s), u"48,51.396000N"_s);
    QCOMPARE(sidecar.value(u"Xmp.exif.GPSLongitude"_s), u"2,21.132000W"_s);
    // The photo's file carries the date it was taken, in the computer's time zone.
    const QDateTime taken(QDate(2024, 7, 14), QTime(10, 20, 30), QTimeZone::systemTimeZone());
    QCOMPARE(QFileInfo(folder() + u'/' + savedNames({photos[1]}).first()).lastModified(), taken);
}

void TestPhotoDetails::withoutTheOptionNothingChanges()
{
    const QList<SitePhoto> photos = serveAlbum();
    FakeWindow window(site(AlbumPath), folder());
    QCOMPARE(run(window).end, JobSummary::End::Done);
    QVERIFY(m_api->calls().isEmpty()); // the page listed it whole
    QCOMPARE(folderEntries(folder()), savedNames(photos));
}

void TestPhotoDetails::existingPhoto_data()
{
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<MessageAnswer>("answer");
    QTest::addColumn<QByteArray>("sidecarBefore"); // empty: none
    QTest::addColumn<bool>("replaced");
    QTest::addColumn<bool>("sidecarWritten");
    QTest::addColumn<bool>("userPropertyKept");

    const QByteArray mine = otherProgramsSidecar();
    const QByteArray notXmp = "<x:xmpmeta>the user's own words</x:xmpmeta>";
    QTest::newRow("Yes: photo replaced, sidecar merged")
        << false << MessageAnswer::Yes << mine << true << true << true;
    QTest::newRow("No: both kept") << false << MessageAnswer::No << mine << false << false << true;
    QTest::newRow("No, no sidecar yet: one written")
        << false << MessageAnswer::No << QByteArray() << false << true << false;
    QTest::newRow("Automatically Overwrite: photo replaced, sidecar merged")
        << true << MessageAnswer::Cancel << mine << true << true << true;
    QTest::newRow("Automatically Overwrite, a sidecar that is no XMP: kept")
        << true << MessageAnswer::Cancel << notXmp << true << false << false;
}

void TestPhotoDetails::existingPhoto()
{
    QFETCH(bool, overwrite);
    QFETCH(MessageAnswer, answer);
    QFETCH(QByteArray, sidecarBefore);
    QFETCH(bool, replaced);
    QFETCH(bool, sidecarWritten);
    QFETCH(bool, userPropertyKept);
    const QList<SitePhoto> photos = serveAlbum(2);
    const QString photo = folder() + u'/' + savedNames({photos[0]}).first();
    const QString sidecar = sidecarOf(folder(), photos[0]);
    writeFile(photo, "the photo saved before");
    if (!sidecarBefore.isEmpty())
        writeFile(sidecar, sidecarBefore);

    FakeWindow window(site(AlbumPath), folder());
    window.setDetails(true);
    window.setOverwrite(overwrite);
    window.setAnswers({answer});
    QCOMPARE(run(window).end, JobSummary::End::Done);
    QCOMPARE(fileBytes(photo) == "the photo saved before", !replaced);
    QCOMPARE(photoRequests(m_server).size(), replaced ? 2 : 1);
    const bool updateRefused = replaced && !sidecarWritten;
    QCOMPARE(window.log().filter(u"details of photo"_s),
             updateRefused ? QStringList{u"Cannot update details of photo \""_s + photos[0].id +
                                         u'_' + photos[0].secret + u"\"."_s}
                           : QStringList());
    if (sidecarWritten)
        QVERIFY(readSidecar(sidecar).contains(u"Xmp.dc.title"_s));
    else
        QCOMPARE(fileBytes(sidecar), sidecarBefore);
    QCOMPARE(readSidecar(sidecar).value(u"Xmp.xmp.Rating"_s) == u"4"_s, userPropertyKept);
    QVERIFY(readSidecar(sidecarOf(folder(), photos[1])).contains(u"Xmp.dc.title"_s));
}

void TestPhotoDetails::anotherProgramsSidecarSurvives_data()
{
    QTest::addColumn<bool>("byExifTool");
    QTest::newRow("as the photo manager writes it") << false;
    QTest::newRow("rewritten by ExifTool") << true;
}

// A photo saved before, its sidecar since edited by a photo manager, saved again with
// Automatically Overwrite: the photo manager's work stays, beside the site's details.
void TestPhotoDetails::anotherProgramsSidecarSurvives()
{
    QFETCH(bool, byExifTool);
    const QString exifTool = QStandardPaths::findExecutable(u"exiftool"_s);
    if (byExifTool && exifTool.isEmpty())
        QSKIP("ExifTool (libimage-exiftool-perl) is not installed");
    const QList<SitePhoto> photos = serveAlbum(1);
    const QString sidecar = sidecarOf(folder(), photos[0]);
    writeFile(folder() + u'/' + savedNames(photos).first(), "the photo saved before");
    if (byExifTool) {
        const QTemporaryDir elsewhere;
        const QString edited = elsewhere.filePath(u"edited.xmp"_s);
        writeFile(edited, otherProgramsSidecar());
        QCOMPARE(QProcess::execute(exifTool,
                                   {u"-q"_s, u"-o"_s, sidecar, u"-XMP-xmp:Rating=4"_s,
                                    u"-XMP-dc:Subject=mine"_s, u"-XMP-dc:Subject=sea"_s, edited}),
                 0);
    } else {
        writeFile(sidecar, otherProgramsSidecar());
    }

    FakeWindow window(site(AlbumPath), folder());
    window.setDetails(true);
    window.setOverwrite(true);
    QCOMPARE(run(window).end, JobSummary::End::Done);
    QCOMPARE(window.log().filter(u"details of photo"_s), QStringList());
    const QMap<QString, QString> read = readSidecar(sidecar);
    QCOMPARE(read.value(u"Xmp.xmp.Rating"_s), u"4"_s);
    QCOMPARE(read.value(u"Xmp.darktable.history_end"_s), u"2"_s);
    QCOMPARE(read.value(u"Xmp.darktable.history[2]/darktable:operation"_s), u"colorin"_s);
    QCOMPARE(read.value(u"Xmp.dc.subject"_s), u"mine, sea, summer, \u00E9t\u00E9"_s);
    QCOMPARE(read.value(u"Xmp.dc.title"_s),
             u"lang=\"x-default\" A photo \u00E9t\u00E9, lang=\"de-DE\" Mein Titel"_s);
    QCOMPARE(read.value(u"Xmp.dc.creator"_s), PhotoFixtureDetails::Owner);

    if (exifTool.isEmpty())
        QSKIP("ExifTool (libimage-exiftool-perl) is not installed to read the sidecar back");
    const QJsonObject tags = exifToolTags(sidecar);
    QCOMPARE(tags.value(u"XMP-xmp:Rating"_s).toInt(), 4);
    QCOMPARE(tags.value(u"XMP-dc:Title"_s).toString(), u"A photo \u00E9t\u00E9"_s);
    QCOMPARE(tags.value(u"XMP-dc:Subject"_s).toArray(),
             QJsonArray({u"mine"_s, u"sea"_s, u"summer"_s, u"\u00E9t\u00E9"_s}));
    const QJsonArray history = tags.value(u"XMP-darktable:History"_s).toArray();
    QCOMPARE(history.size(), 2);
    QCOMPARE(history[1].toObject().value(u"Operation"_s).toString(), u"colorin"_s);
}

void TestPhotoDetails::sidecarsMergedOrLeft_data()
{
    QTest::addColumn<QByteArray>("existing");
    QTest::addColumn<QString>("subject"); // of the merged packet; empty: none made

    const QByteArray head =
        "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
        "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
        "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'";
    const QByteArray tail = "</rdf:RDF></x:xmpmeta>";
    QTest::newRow("an empty file: the site's packet")
        << QByteArray() << u"summer, sea, \u00E9t\u00E9"_s;
    QTest::newRow("an XMP packet of no property")
        << head + "/>" + tail << u"summer, sea, \u00E9t\u00E9"_s;
    QTest::newRow("keywords as a lone text: one bag")
        << head + " dc:subject='mine'/>" + tail << u"mine, summer, sea, \u00E9t\u00E9"_s;
    QTest::newRow("every keyword there already: each once")
        << head +
               "><dc:subject><rdf:Bag><rdf:li>sea</rdf:li><rdf:li>\xC3\xA9t\xC3\xA9</rdf:li>"
               "<rdf:li>summer</rdf:li></rdf:Bag></dc:subject></rdf:Description>" +
               tail
        << u"sea, \u00E9t\u00E9, summer"_s;
    QTest::newRow("XML that is no XMP: left") << QByteArray("<notes>mine</notes>") << QString();
    QTest::newRow("not XML: left") << QByteArray("the user's own words") << QString();
    QTest::newRow("XMP cut short: left") << head + "><dc:subject><rdf:Bag>" << QString();
}

void TestPhotoDetails::sidecarsMergedOrLeft()
{
    QFETCH(QByteArray, existing);
    QFETCH(QString, subject);
    PhotoDetails details;
    details.title = u"The Catch"_s;
    details.tags = PhotoFixtureDetails::Tags;
    const std::optional<QByteArray> merged = mergedSidecar(existing, details, QString());
    QCOMPARE(merged.has_value(), !subject.isEmpty());
    if (!merged)
        return;
    const QMap<QString, QString> read = readPacket(*merged);
    QCOMPARE(read.value(u"Xmp.dc.subject"_s), subject);
    QCOMPARE(read.value(u"Xmp.dc.title"_s), u"lang=\"x-default\" The Catch"_s);
}

void TestPhotoDetails::runAgainAddsTheDetails()
{
    const QList<SitePhoto> photos = serveAlbum();
    FakeWindow first(site(AlbumPath), folder());
    QCOMPARE(run(first).end, JobSummary::End::Done);
    QCOMPARE(folderEntries(folder()), savedNames(photos));
    m_server.clearRequests();

    FakeWindow again(site(AlbumPath), folder());
    again.setDetails(true);
    again.setOverwrite(false);
    again.setAnswers({MessageAnswer::NoToAll});
    QCOMPARE(run(again).end, JobSummary::End::Done);
    QVERIFY(photoRequests(m_server).isEmpty()); // the photos stay as they were
    for (const SitePhoto &photo : photos)
        QVERIFY(readSidecar(sidecarOf(folder(), photo)).contains(u"Xmp.exif.DateTimeOriginal"_s));
}

void TestPhotoDetails::sidecarThatCannotBeWritten()
{
    const QList<SitePhoto> photos = serveAlbum();
    FakeWindow window(site(AlbumPath), folder());
    window.setDetails(true);
    const SidecarsRefused refused;
    const JobSummary summary = run(window, refused);
    QCOMPARE(summary.end, JobSummary::End::Done);
    QCOMPARE(summary.saved, 3); // a photo without its details is saved all the same
    QCOMPARE(window.log().filter(u"Cannot save details of photo"_s),
             (QStringList{u"Cannot save details of photo \""_s + photos[0].id + u'_' +
                              photos[0].secret + u"\"."_s,
                          u"Cannot save details of photo \""_s + photos[1].id + u'_' +
                              photos[1].secret + u"\"."_s,
                          u"Cannot save details of photo \""_s + photos[2].id + u'_' +
                              photos[2].secret + u"\"."_s}));
    QCOMPARE(window.log().last(), u"Done"_s);
    QCOMPARE(folderEntries(folder()), savedNames(photos));
}

void TestPhotoDetails::sidecarNameHoldingNoFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a link to a file outside the folder") << u"link"_s;
    QTest::newRow("a link to nothing, outside the folder") << u"dangling link"_s;
    QTest::newRow("a folder") << u"folder"_s;
}

// Never written through: what stands under the sidecar's name, and what a link points to, stay
// as they were, and the photo is saved all the same.
void TestPhotoDetails::sidecarNameHoldingNoFile()
{
    QFETCH(QString, kind);
    const QList<SitePhoto> photos = serveAlbum(2);
    const QString sidecar = sidecarOf(folder(), photos[0]);
    const QTemporaryDir outside;
    const QString pointedTo = outside.filePath(u"elsewhere.xmp"_s);
    if (kind == u"link"_s)
        writeFile(pointedTo, "not the program's");
    if (kind == u"folder"_s)
        QVERIFY(QDir().mkdir(sidecar));
    else
        QVERIFY(QFile::link(pointedTo, sidecar));

    FakeWindow window(site(AlbumPath), folder());
    window.setDetails(true);
    const JobSummary summary = run(window);
    QCOMPARE(summary.end, JobSummary::End::Done);
    QCOMPARE(summary.saved, 2);
    QCOMPARE(window.log().filter(u"details of photo"_s),
             QStringList{u"Cannot save details of photo \""_s + photos[0].id + u'_' +
                         photos[0].secret + u"\"."_s});
    if (kind == u"folder"_s) {
        QVERIFY(QFileInfo(sidecar).isDir());
    } else {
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
    const QList<SitePhoto> photos = serveAlbum(2);
    const QString first = savedNames({photos[0]}).first() + u".xmp"_s;
    const QString second = savedNames({photos[1]}).first() + u".xmp"_s;
    const QString abandoned = u'.' + first + u".killed1.part"_s;
    const QString held = u'.' + second + u".running1.part"_s;
    for (const QString &part : {abandoned, held})
        writeFile(folder() + u'/' + part, "half a sidecar");
    // Another program writes this one now: it holds the part file's lock.
    QFile holder(folder() + u'/' + held);
    QVERIFY(holder.open(QIODevice::ReadWrite));
    QCOMPARE(::flock(holder.handle(), LOCK_EX | LOCK_NB), 0);

    FakeWindow window(site(AlbumPath), folder());
    window.setDetails(true);
    QCOMPARE(run(window).end, JobSummary::End::Done);
    QStringList expected = savedNames(photos) + QStringList{first, second, held};
    expected.sort();
    QCOMPARE(folderEntries(folder()), expected);
}

// The API refuses: the page's model gives what it has, read as the UTF-8 its answer declares.
void TestPhotoDetails::detailsOfThePageAlone()
{
    const QList<SitePhoto> photos = serveAlbum(2);
    m_api->failNext(FakeApi::failure(2, u"Unknown user"_s), 10);
    FakeWindow window(site(AlbumPath), folder());
    window.setDetails(true);
    QCOMPARE(run(window).end, JobSummary::End::Done);
    const QMap<QString, QString> sidecar = readSidecar(sidecarOf(folder(), photos[0]));
    QCOMPARE(sidecar.value(u"Xmp.dc.title"_s), u"lang=\"x-default\" A photo \u00E9t\u00E9"_s);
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
    m_server.servePage(u'/' + address.toUtf8(),
                       galleryPage(host(), site(address.chopped(1)), photos, model, siteKey()));
    m_api->setSizes(photos[0]);
    FakeWindow window(site(address), folder());
    window.setDetails(true);
    QCOMPARE(run(window).end, JobSummary::End::Done);
    QCOMPARE(m_api->methods(), QStringList{u"flickr.photos.getInfo"_s});
    const QMap<QString, QString> sidecar = readSidecar(sidecarOf(folder(), photos[0]));
    QCOMPARE(sidecar.value(u"Xmp.dc.creator"_s), PhotoFixtureDetails::Owner);
    QCOMPARE(sidecar.value(u"Xmp.exif.DateTimeOriginal"_s), u"2024-07-14T10:20:30"_s);
    QCOMPARE(sidecar.value(u"Xmp.dc.subject"_s), PhotoFixtureDetails::Tags.join(u", "_s));
}

QTEST_GUILESS_MAIN(TestPhotoDetails)
#include "tst_PhotoDetails.moc"
