// A sidecar already beside a photo, the user's or another program's: merged with the site's
// details where it is XMP, and otherwise left as it was, its photo replaced or not.
#include "DetailsSidecar.h"
#include "FakeWindow.h"
#include "ListingTestCase.h"
#include "PhotoHost.h"
#include "SidecarReading.h"
#include "TestFiles.h"
#include "TodaysAlbum.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Shutterhoard;
using namespace Shutterhoard::Testing;
using namespace Qt::StringLiterals;

// Lets QTest carry a MessageAnswer in a data column and QFETCH take it out again. It stands
// outside the unnamed namespace because the macro specialises a Qt template.
Q_DECLARE_METATYPE(Shutterhoard::MessageAnswer)

namespace {

constexpr std::chrono::milliseconds WaitSecond(10);

// A photo manager's sidecar: an edit history (a sequence of structures in its own namespace),
// a rating, the user's keywords (one the site tells too) and a title in a second language.
QByteArray otherProgramsSidecar()
{
    // The tests below lean on these values. The rating and history_end are attributes while the
    // history, keywords and title are elements, so a merge meets both ways of writing a property.
    // "sea" is also one of the site's tags, and the x-default title competes with the site's while
    // the de-DE one does not.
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
    // -j answers with a JSON array holding one object per file, -G1 puts the group before each
    // name, as in XMP-dc:Title, and -struct keeps the history an array of objects instead of
    // flattening it.
    exifTool.start(u"exiftool"_s, {u"-j"_s, u"-G1"_s, u"-struct"_s, u"-XMP:all"_s, path});
    // waitForFinished is also false when the program could not start, so the exit code is read
    // only after a run that ended.
    if (!exifTool.waitForFinished() || exifTool.exitCode() != 0)
        return {};
    return QJsonDocument::fromJson(exifTool.readAllStandardOutput()).array().first().toObject();
}

} // namespace

// QTest runs each test slot once per row of the slot with the same name and _data. Two of the
// tests run a whole job against a served album and look at the files it leaves;
// sidecarsMergedOrLeft calls mergedSidecar directly, with no job.
class TestExistingSidecars : public ListingTestCase
{
    Q_OBJECT

private slots:
    void existingPhoto_data();
    void existingPhoto();
    void anotherProgramsSidecarSurvives_data();
    void anotherProgramsSidecarSurvives();
    void sidecarsMergedOrLeft_data();
    void sidecarsMergedOrLeft();
};

void TestExistingSidecars::existingPhoto_data()
{
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<MessageAnswer>("answer");
    QTest::addColumn<QByteArray>("sidecarBefore"); // empty: none
    QTest::addColumn<bool>("replaced");
    QTest::addColumn<bool>("sidecarWritten");
    // Whether the rating of 4 can be read afterwards. It is false where there was none to begin
    // with, which does not mean that something was lost.
    QTest::addColumn<bool>("userPropertyKept");

    const QByteArray mine = otherProgramsSidecar();
    const QByteArray notXmp = "<x:xmpmeta>the user's own words</x:xmpmeta>";
    QTest::newRow("Yes: photo replaced, sidecar merged")
        << false << MessageAnswer::Yes << mine << true << true << true;
    QTest::newRow("No: both kept") << false << MessageAnswer::No << mine << false << false << true;
    QTest::newRow("No, no sidecar yet: one written")
        << false << MessageAnswer::No << QByteArray() << false << true << false;
    // The overwrite rows queue Cancel and still expect a replaced photo, so that result has to
    // come from the setting and not from the answer.
    QTest::newRow("Automatically Overwrite: photo replaced, sidecar merged")
        << true << MessageAnswer::Cancel << mine << true << true << true;
    QTest::newRow("Automatically Overwrite, a sidecar that is no XMP: kept")
        << true << MessageAnswer::Cancel << notXmp << true << false << false;
}

void TestExistingSidecars::existingPhoto()
{
    QFETCH(bool, overwrite);
    QFETCH(MessageAnswer, answer);
    QFETCH(QByteArray, sidecarBefore);
    QFETCH(bool, replaced);
    QFETCH(bool, sidecarWritten);
    QFETCH(bool, userPropertyKept);
    // The first photo is already on disk. The second is new, and shows that the job goes on after
    // the first whatever the answer was.
    const QList<SitePhoto> photos = serveWholeAlbum(2);
    const QString photo = folder() + u'/' + savedNames({photos[0]}).first();
    const QString sidecar = sidecarOf(folder(), photos[0]);
    writeFile(photo, "the photo saved before");
    // Without this check the row with no sidecar would start from an empty file, which is a
    // different case from a missing one.
    if (!sidecarBefore.isEmpty())
        writeFile(sidecar, sidecarBefore);

    FakeWindow window(site(AlbumPath), folder());
    window.setDetails(true);
    window.setOverwrite(overwrite);
    window.setAnswers({answer});
    QCOMPARE(runJob(window, WaitSecond).end, JobSummary::End::Done);
    QCOMPARE(fileBytes(photo) == "the photo saved before", !replaced);
    // The second photo is always fetched, the first only when it is replaced: a photo that is kept
    // costs no request.
    QCOMPARE(photoRequests(m_server).size(), replaced ? 2 : 1);
    // True only for the row whose sidecar is no XMP. Where No keeps both files, the sidecar is
    // also unwritten, but nothing was refused and the log must stay silent.
    const bool updateRefused = replaced && !sidecarWritten;
    QCOMPARE(window.log().filter(u"details of photo"_s),
             updateRefused ? QStringList{u"Cannot update details of photo \""_s + photos[0].id +
                                         u'_' + photos[0].secret + u"\"."_s}
                           : QStringList());
    // A title shows that the site's details went in. Otherwise the file must match its earlier
    // bytes exactly, not merely read the same.
    if (sidecarWritten)
        QVERIFY(readSidecar(sidecar).contains(u"Xmp.dc.title"_s));
    else
        QCOMPARE(fileBytes(sidecar), sidecarBefore);
    QCOMPARE(readSidecar(sidecar).value(u"Xmp.xmp.Rating"_s) == u"4"_s, userPropertyKept);
    QVERIFY(readSidecar(sidecarOf(folder(), photos[1])).contains(u"Xmp.dc.title"_s));
}

void TestExistingSidecars::anotherProgramsSidecarSurvives_data()
{
    QTest::addColumn<bool>("byExifTool");
    QTest::newRow("as the photo manager writes it") << false;
    QTest::newRow("rewritten by ExifTool") << true;
}

// A photo saved before, its sidecar since edited by a photo manager, saved again with
// Automatically Overwrite: the photo manager's work stays, beside the site's details.
void TestExistingSidecars::anotherProgramsSidecarSurvives()
{
    QFETCH(bool, byExifTool);
    const QString exifTool = QStandardPaths::findExecutable(u"exiftool"_s);
    // Skips this row alone; the other row needs ExifTool only for reading back at the end.
    if (byExifTool && exifTool.isEmpty())
        QSKIP("ExifTool (libimage-exiftool-perl) is not installed");
    const QList<SitePhoto> photos = serveWholeAlbum(1);
    const QString sidecar = sidecarOf(folder(), photos[0]);
    writeFile(folder() + u'/' + savedNames(photos).first(), "the photo saved before");
    if (byExifTool) {
        // ExifTool's -o creates a new file and will not write over an existing one, so the source
        // lies in a directory of its own, removed at the end of this block.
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
    QCOMPARE(runJob(window, WaitSecond).end, JobSummary::End::Done);
    QCOMPARE(window.log().filter(u"details of photo"_s), QStringList());
    const QMap<QString, QString> read = readSidecar(sidecar);
    QCOMPARE(read.value(u"Xmp.xmp.Rating"_s), u"4"_s);
    QCOMPARE(read.value(u"Xmp.darktable.history_end"_s), u"2"_s);
    QCOMPARE(read.value(u"Xmp.darktable.history[2]/darktable:operation"_s), u"colorin"_s);
    // The user's keywords come first in their own order, then the site's that are new. The site's
    // summer, sea, été added to mine, sea gives four, with sea kept once in its old place.
    QCOMPARE(read.value(u"Xmp.dc.subject"_s), u"mine, sea, summer, \u00E9t\u00E9"_s);
    // The site's title takes the x-default entry and the German one stays.
    QCOMPARE(read.value(u"Xmp.dc.title"_s),
             u"lang=\"x-default\" A photo \u00E9t\u00E9, lang=\"de-DE\" Mein Titel"_s);
    QCOMPARE(read.value(u"Xmp.dc.creator"_s), PhotoFixtureDetails::Owner);

    // The checks above have already run by now, so without ExifTool only the second reading is
    // left out.
    if (exifTool.isEmpty())
        QSKIP("ExifTool (libimage-exiftool-perl) is not installed to read the sidecar back");
    const QJsonObject tags = exifToolTags(sidecar);
    QCOMPARE(tags.value(u"XMP-xmp:Rating"_s).toInt(), 4);
    QCOMPARE(tags.value(u"XMP-dc:Title"_s).toString(), u"A photo \u00E9t\u00E9"_s);
    QCOMPARE(tags.value(u"XMP-dc:Subject"_s).toArray(),
             QJsonArray({u"mine"_s, u"sea"_s, u"summer"_s, u"\u00E9t\u00E9"_s}));
    // JSON counts from 0 and XMP paths from 1, so history[1] below is the step read above as
    // history[2].
    const QJsonArray history = tags.value(u"XMP-darktable:History"_s).toArray();
    QCOMPARE(history.size(), 2);
    QCOMPARE(history[1].toObject().value(u"Operation"_s).toString(), u"colorin"_s);
}

void TestExistingSidecars::sidecarsMergedOrLeft_data()
{
    QTest::addColumn<QByteArray>("existing");
    QTest::addColumn<QString>("subject"); // of the merged packet; empty: none made

    // The Description tag is left open so that a row can add attributes, close it with "/>" or go
    // on with child elements.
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
    // Nothing is new here, so the order stays the file's: sea, été, summer, not the site's summer,
    // sea, été. The escaped bytes are é in UTF-8.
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

void TestExistingSidecars::sidecarsMergedOrLeft()
{
    QFETCH(QByteArray, existing);
    QFETCH(QString, subject);
    PhotoDetails details;
    details.title = u"The Catch"_s;
    details.tags = PhotoFixtureDetails::Tags;
    const std::optional<QByteArray> merged = mergedSidecar(existing, details, QString());
    // An empty result means the existing bytes are to be left alone. A failed comparison returns
    // from the test, so the packet below is read only when there is one.
    QCOMPARE(merged.has_value(), !subject.isEmpty());
    if (!merged)
        return;
    const QMap<QString, QString> read = readPacket(*merged);
    QCOMPARE(read.value(u"Xmp.dc.subject"_s), subject);
    QCOMPARE(read.value(u"Xmp.dc.title"_s), u"lang=\"x-default\" The Catch"_s);
}

QTEST_GUILESS_MAIN(TestExistingSidecars)
#include "tst_ExistingSidecars.moc"
