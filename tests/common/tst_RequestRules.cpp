/*
 * Runs the rules for what a user types before a job starts, and the wording shown back, against
 * fixed expected values. The largest part is a table of address and folder pairs. Each row passes
 * through checkRequest once and states the message expected, if any, and the address and folder
 * that must come back. Rows name folders by placeholders, which are turned into real paths only
 * when the row runs, in a temporary folder made for that row. Smaller tests pin down the trimming
 * of input, the help text built from the table of gallery kinds, and the log and question texts.
 */
#include "GalleryKinds.h"
#include "JobTexts.h"
#include "PhotoPlan.h"
#include "RequestCheck.h"
#include "Settings.h"
#include "TestFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace Shutterhoard;
using namespace Shutterhoard::Testing;
using namespace Qt::StringLiterals;

namespace {

const QString P = u"https://www.flickr.com/"_s;
const QString Live = u"https://live.staticflickr.com/"_s;

} // namespace

// The checks of a request before any job runs, and the texts the job shows.
class TestRequestRules : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before every test function and again before every data row. Assigning a
    // new folder destroys the previous one with its files, so no row sees what another wrote.
    void init();

    void requestChecks_data();
    void requestChecks();
    void trimming_data();
    void trimming();
    void addressHelpNamesEveryKind();
    void logAndQuestionTexts();

private:
    // Without an argument this is the bare prefix, which the rows use to build near misses of it.
    QString site(const QString &path = QString()) const { return P + path; }
    // Valid only once init() has run, since m_folder is null until then.
    QString folder() const { return m_folder->path(); }

    // The values are matched to the fields of Settings by position alone, so a change in the order
    // of those fields has to be followed here.
    const Settings m_settings{P,         u"https://flickr.com/"_s, QString(), QString(),
                              QString(), u"https://flic.kr/"_s,    Live};
    std::unique_ptr<QTemporaryDir> m_folder;
};

void TestRequestRules::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    // A failure here makes Qt Test skip the test body, so no row runs against a folder that could
    // not be made.
    QVERIFY(m_folder->isValid());
}

void TestRequestRules::trimming_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("trimmed");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("blanks only") << u"   "_s << QString();
    // Only the ends are trimmed: the blank between x and y survives, while the blank, U+0001 and
    // U+001F after y all go.
    QTest::newRow("controls around") << u"\t\r\n x y \u0001\u001F"_s << u"x y"_s;
    // QString::trimmed() would also drop the no-break space and U+0085, so it cannot stand in for
    // trimControls() in this row and the next.
    QTest::newRow("no-break space stays") << u"\u00A0x\u00A0"_s << u"\u00A0x\u00A0"_s;
    QTest::newRow("DEL and C1 controls stay") << u"\u007Fx\u0085"_s << u"\u007Fx\u0085"_s;
    // The length 3 is given because fromUtf16 would otherwise stop at the first NUL and yield an
    // empty text.
    QTest::newRow("NUL trimmed") << QString::fromUtf16(u"\0x\0", 3) << u"x"_s;
}

void TestRequestRules::trimming()
{
    QFETCH(QString, text);
    QFETCH(QString, trimmed);
    QCOMPARE(trimControls(text), trimmed);
}

// The help names every kind the table knows, each by its first pattern.
void TestRequestRules::addressHelpNamesEveryKind()
{
    const QStringList lines =
        JobTexts::addressHelpMessage(u"https://flickr.com/"_s, Live).split(u"\r\n"_s);
    // One sentence, one blank line, then a line for each kind except Other. A line break after the
    // last entry would add an empty element and fail this count.
    QCOMPARE(lines.size(), 2 + int(GalleryKindCount) - 1);
    QCOMPARE(lines[0], u"Please input a Flickr URL. This software supports the following web "
                       "address type:"_s);
    QCOMPARE(lines[1], QString());
    // Entry n stands at index n + 1, after the two opening lines, so entry 17 is found at
    // lines[18].
    QCOMPARE(lines[2], u"1. By user name or ID: https://flickr.com/photos/.../"_s);
    QCOMPARE(lines[3], u"2. By album: https://flickr.com/photos/.../albums/.../"_s);
    QCOMPARE(lines[6], u"5. By tags: https://flickr.com/photos/.../tags/.../"_s);
    QCOMPARE(lines[10], u"9. By photo: https://flickr.com/photos/.../.../"_s);
    // Files and queries take no closing "/".
    QCOMPARE(lines[18],
             u"17. By a photo's image address: https://live.staticflickr.com/.../..._....jpg"_s);
    QCOMPARE(lines[19], u"18. By a photo's id: https://flickr.com/photo.gne?id=..."_s);
    QCOMPARE(lines[20], u"19. By guest pass: https://flickr.com/gp/.../.../"_s);
    for (const GalleryKindRule &rule : galleryKindRules()) {
        if (rule.kind != GalleryKind::Other)
            QVERIFY2(std::count_if(lines.begin(), lines.end(),
                                   [&rule](const QString &line) {
                                       // Starting the match at the ": " compares the whole
                                       // address, so a line whose address merely ends in the same
                                       // path is not counted.
                                       return line.endsWith(
                                           u": "_s +
                                           (rule.onPhotoHost ? Live : u"https://flickr.com/"_s) +
                                           helpPath(rule));
                                   }) == 1,
                     qPrintable(helpPath(rule)));
    }
    QCOMPARE(JobTexts::prefixMessage(P),
             u"Flickr URL should start with \"https://www.flickr.com/\"."_s);
}

void TestRequestRules::logAndQuestionTexts()
{
    QCOMPARE(JobTexts::downloadingPhoto(photoName(u"5678_9abc.jpg"_s)),
             u"Downloading photo (5678_9abc)"_s);
    // Only the last extension is dropped, so a name that ends in .jpg twice keeps the first one.
    QCOMPARE(JobTexts::downloadingPhoto(photoName(u"a.jpg.jpg"_s)), u"Downloading photo (a.jpg)"_s);
    QCOMPARE(JobTexts::overwriteQuestion(u"a.jpg"_s),
             u"The file \"a.jpg\" already exists. Do you want to overwrite it?\r\n\r\n"
             "[Yes] to overwrite, [No] to skip, [Cancel] to stop;"_s);
}

// Qt Test builds these rows before init() runs for the first of them, so the real folder is not
// known yet and the placeholders stand in for it. The rows also fix the order of the checks: the
// address is judged first, and the folder gains its closing separator only after the address has
// passed.
void TestRequestRules::requestChecks_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("folderText"); // {dir}, {file} and {missing} stand for paths
    // Only the start of the message is compared, and an empty text means that the request must be
    // accepted.
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("urlAfter");
    QTest::addColumn<QString>("folderAfter");

    const QString prefixMessage = u"Flickr URL should start with \""_s + site() + u"\"."_s;
    const QString help = u"Please input a Flickr URL."_s; // the first words of the help message
    const QString noFolder = u"Please input a output folder."_s;
    const QString noSuchFolder = u"Output folder does not exist."_s;
    const QString accepted; // no message: the checks pass
    const QString sep = QDir::separator();
    const QString ok = site(u"photos/x"_s);
    // mid(4) drops the "http", so the scheme becomes "HTTPs" and the rest of the prefix keeps its
    // case.
    const QString upperScheme = u"HTTP"_s + site().mid(4);
    const QString upperHost = site().replace(u"www.flickr.com"_s, u"WWW.FLICKR.COM"_s);

    // A refused address leaves the folder without a closing separator. An empty address gets the
    // prefix message, not the help.
    QTest::newRow("empty") << QString() << u"{dir}"_s << prefixMessage << QString() << u"{dir}"_s;
    QTest::newRow("blanks only") << u"  \t "_s << u"{dir}"_s << prefixMessage << QString()
                                 << u"{dir}"_s;
    QTest::newRow("initial text") << site(u"photos/..."_s) << u"{dir}"_s << help
                                  << site(u"photos/..."_s) << u"{dir}"_s;
    // The right prefix with nothing named after photos/ gets the help, while a wrong prefix gets
    // the shorter prefix message.
    QTest::newRow("prefix + photos/")
        << site(u"photos/"_s) << u"{dir}"_s << help << site(u"photos/"_s) << u"{dir}"_s;
    QTest::newRow("prefix + photos/x") << ok << u"{dir}"_s << accepted << ok << u"{dir}"_s + sep;
    // Both fields come back trimmed, so the caller can show and use the returned request instead
    // of the raw input.
    QTest::newRow("blanks around")
        << u" \t"_s + ok + u"\r\n "_s << u" {dir} "_s << accepted << ok << u"{dir}"_s + sep;
    QTest::newRow("scheme differs in case")
        << upperScheme + u"photos/x"_s << u"{dir}"_s << prefixMessage << upperScheme + u"photos/x"_s
        << u"{dir}"_s;
    QTest::newRow("host differs in case")
        << upperHost + u"photos/x"_s << u"{dir}"_s << prefixMessage << upperHost + u"photos/x"_s
        << u"{dir}"_s;
    // Two characters less leave the prefix without its "m/", so a comparison must cope with input
    // shorter than the prefix.
    QTest::newRow("shorter than the prefix")
        << site().chopped(2) << u"{dir}"_s << prefixMessage << site().chopped(2) << u"{dir}"_s;
    QTest::newRow("no-break space is not trimmed")
        << u"\u00A0"_s + ok << u"{dir}"_s << prefixMessage << u"\u00A0"_s + ok << u"{dir}"_s;
    QTest::newRow("100000 characters") << ok + QString(100000, u'x') << u"{dir}"_s << accepted
                                       << ok + QString(100000, u'x') << u"{dir}"_s + sep;
    // Trimming stops at the closing "/", so the control characters before it stay in the accepted
    // address.
    QTest::newRow("control characters inside") << ok + u"\u0001\u0007/"_s << u"{dir}"_s << accepted
                                               << ok + u"\u0001\u0007/"_s << u"{dir}"_s + sep;
    QTest::newRow("empty folder") << ok << u" \t"_s << noFolder << ok << QString();
    // A separator that is already there is not doubled.
    QTest::newRow("folder with separator")
        << ok << u"{dir}"_s + sep << accepted << ok << u"{dir}"_s + sep;
    // The separator is added before the folder is looked up, so it is present in the refused
    // request too. An existing path is not enough: it has to be a directory.
    QTest::newRow("folder naming a file")
        << ok << u"{file}"_s << noSuchFolder << ok << u"{file}"_s + sep;
    QTest::newRow("missing folder")
        << ok << u"{missing}"_s << noSuchFolder << ok << u"{missing}"_s + sep;

    // The site's other forms of its address are written back in the prefix's form.
    for (const QString &form :
         {u"https://flickr.com/"_s, u"https://m.flickr.com/"_s, u"https://secure.flickr.com/"_s,
          u"http://www.flickr.com/"_s, u"http://flickr.com/"_s, u"http://m.flickr.com/"_s})
        QTest::addRow("the site as %s", qPrintable(form))
            << form + u"photos/x"_s << u"{dir}"_s << accepted << ok << u"{dir}"_s + sep;
    // The rewriting happens before the help is chosen, so even this refused address comes back in
    // the prefix's form.
    QTest::newRow("another form, the help's address")
        << u"https://flickr.com/photos/"_s << u"{dir}"_s << help << site(u"photos/"_s)
        << u"{dir}"_s;
    // The other forms are matched with regard to case, like the prefix itself, and an address that
    // matches none is returned unchanged.
    QTest::newRow("another form in capitals")
        << u"https://M.flickr.com/photos/x"_s << u"{dir}"_s << prefixMessage
        << u"https://M.flickr.com/photos/x"_s << u"{dir}"_s;
    // The "/" that closes each form is part of the match; without it this foreign host would pass
    // as the site.
    QTest::newRow("a host that only begins like the site's")
        << u"https://flickr.com.example/photos/x"_s << u"{dir}"_s << prefixMessage
        << u"https://flickr.com.example/photos/x"_s << u"{dir}"_s;
    // A short link is accepted but not rewritten to the prefix, unlike the site's other forms.
    QTest::newRow("a short link") << u"https://flic.kr/s/aHsmVQ4Fxd"_s << u"{dir}"_s << accepted
                                  << u"https://flic.kr/s/aHsmVQ4Fxd"_s << u"{dir}"_s + sep;
    // With nothing after it the short prefix names no gallery, and the answer is the prefix
    // message rather than the help.
    QTest::newRow("the short prefix alone") << u"https://flic.kr/"_s << u"{dir}"_s << prefixMessage
                                            << u"https://flic.kr/"_s << u"{dir}"_s;
    QTest::newRow("a short link in capitals")
        << u"HTTPS://FLIC.KR/s/x"_s << u"{dir}"_s << prefixMessage << u"HTTPS://FLIC.KR/s/x"_s
        << u"{dir}"_s;

    // A photo's image address passes as it is, on the photo host and its older hosts alike.
    for (const QString &image :
         {Live + u"65535/53279364618_1c790dc03d_b.jpg"_s,
          u"http://farm5.staticflickr.com/4521/53279364618_1c790dc03d_d.jpg"_s,
          u"https://farm3.static.flickr.com/2/53279364618_1c790dc03d.jpg"_s,
          u"https://c1.staticflickr.com/9/8596/53279364618_1c790dc03d_b_d.jpg"_s})
        QTest::addRow("the image address %s", qPrintable(image))
            << image << u"{dir}"_s << accepted << image << u"{dir}"_s + sep;
    // Anything else there is no photo's.
    for (const QString &other :
         {Live, Live + u"65535/"_s, Live + u"video/53279364618/1c790dc03d/orig.mp4"_s,
          Live + u"65535/53279364618_1c790dc03d_b.txt"_s,
          u"https://farm5.staticflickr.com.example/4521/53279364618_1c790dc03d.jpg"_s})
        QTest::addRow("not an image address: %s", qPrintable(other))
            << other << u"{dir}"_s << prefixMessage << other << u"{dir}"_s;
}

// Runs one row: fills in the real paths, calls checkRequest once, then compares the verdict, the
// message and both returned fields. The fields are compared for refused requests too.
void TestRequestRules::requestChecks()
{
    QFETCH(QString, url);
    QFETCH(QString, folderText);
    QFETCH(QString, message);
    QFETCH(QString, urlAfter);
    QFETCH(QString, folderAfter);

    const QString file = m_folder->filePath(u"file"_s);
    // Makes {file} an existing path that is no directory. Nothing creates {missing}, so the two
    // rows reach the same message from different causes.
    writeFile(file, "x");
    // Used for the input and for the expected folder alike, so both carry the same native
    // separators as the sep of the rows.
    const auto paths = [&](QString text) {
        return text.replace(u"{dir}"_s, QDir::toNativeSeparators(folder()))
            .replace(u"{file}"_s, QDir::toNativeSeparators(file))
            .replace(u"{missing}"_s, QDir::toNativeSeparators(m_folder->filePath(u"missing"_s)));
    };
    const RequestCheck check = checkRequest({url, paths(folderText), false, false}, m_settings);
    // This line is what tests the accepted rows: every text starts with an empty message, so the
    // next comparison alone would let any problem through.
    QCOMPARE(check.passed(), message.isEmpty());
    QVERIFY2(check.problem.startsWith(message), qPrintable(check.problem));
    QCOMPARE(check.request.address, urlAfter);
    QCOMPARE(check.request.folder, paths(folderAfter));
}

// Runs the tests without creating an application object, so code tested here cannot count on one.
QTEST_APPLESS_MAIN(TestRequestRules)
#include "tst_RequestRules.moc"
