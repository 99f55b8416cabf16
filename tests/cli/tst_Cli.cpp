/*
 * Runs the command line program as a process of its own against an HTTP server inside the test,
 * and checks what its user would meet: log lines, exit status, files and the requests it sends. A
 * test sets up routes on m_server, starts the program with start or startOnTerminal, waits in
 * finish and then compares. init gives each test and each data row an empty server and a new
 * folder, so none depends on another. The statuses expected are 0 for success, 1 for something not
 * saved, 2 for a refusal and 128 plus the signal's number after a signal.
 */
#include "ConsoleView.h"
#include "FakeApi.h"
#include "GalleryKinds.h"
#include "PhotoHost.h"
#include "TestFiles.h"
#include "TestHttpServer.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <csignal>

using namespace Shutterhoard::Testing;
using namespace Qt::StringLiterals;

// shutterhoard-cli against the loopback server, as a script or a terminal would run it.
class TestCli : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls the private slots by name: this one once before all tests, init before each
    // test and each of its rows, and a slot ending in _data before its test to fill the rows.
    void initTestCase();
    void init();

    void wholeGalleryLogsAsTheWindowDoes();
    void galleryBeyondItsPageThroughTheApi();
    void detailsBesideThePhotos();
    void videosSavedOrLeftOut_data();
    void videosSavedOrLeftOut();
    void signInFromACookiesFile_data();
    void signInFromACookiesFile();
    void eachAddressReadsTheSignIn_data();
    void eachAddressReadsTheSignIn();
    void shortLinkToMemberAlbums();
    void keyInNoLogLine_data();
    void keyInNoLogLine();
    void failedPhotoGivesStatusOne();
    void severalAddressesOneAfterAnother();
    void transferLineOfEachAddressItsOwn();
    void transfersAtOnce_data();
    void transfersAtOnce();
    void refused_data();
    void refused();
    void refusedAddressNamed_data();
    void refusedAddressNamed();
    void existingPhoto_data();
    void existingPhoto();
    void terminalQuestionTakesFiveKeys_data();
    void terminalQuestionTakesFiveKeys();
    void signalStopsTheJob_data();
    void signalStopsTheJob();
    void killedProgramLeavesNothing();
    void helpAndVersionAnswer();
    void transferLineShowsRealSizes_data();
    void transferLineShowsRealSizes();

private:
    // Starts the program (the test's own build, or the real one); the server keeps serving.
    void start(QProcess &program, const QStringList &arguments, const QString &binary = {});
    // The test's build on a pseudo-terminal of script(1), which passes it what the test writes;
    // stty: how the terminal is set first.
    void startOnTerminal(QProcess &program, const QStringList &arguments, const QString &stty = {});
    // False for a program that hangs or crashes; whatever its exit status, a program that ends by
    // itself gives true.
    static bool finish(QProcess &program);
    static QStringList lines(const QByteArray &output);
    void serveGallery(const QByteArrayList &photos, const QString &member = u"someone"_s);
    // A member's stream of two photos that the API lists with the key, its page showing the
    // first shown of them.
    QList<SitePhoto> serveStream(FakeApi &api, const QString &key, int shown);

    // Shared by all tests and listening on one address throughout; init clears what the test
    // before has left in it.
    TestHttpServer m_server;
    // Replaced in init, which deletes the folder of the test before with everything in it.
    std::unique_ptr<QTemporaryDir> m_folder;
};

void TestCli::initTestCase()
{
    // When this fails, Qt Test runs none of the tests.
    QVERIFY(m_server.listen());
}

void TestCli::init()
{
    // Routes and recorded requests both have to go: several tests compare the whole list of
    // requests, or expect it to be empty.
    m_server.clearRoutes();
    m_server.clearRequests();
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
}

// The environment variable gives the program the server's address as the site prefix; the rest of
// the environment is passed on unchanged. The call does not wait for the program, so a test can
// still write to it or watch it.
void TestCli::start(QProcess &program, const QStringList &arguments, const QString &binary)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"SHUTTERHOARD_TEST_SITE_PREFIX"_s, m_server.url(u"/"_s));
    program.setProcessEnvironment(environment);
    program.start(binary.isEmpty() ? QStringLiteral(CLI_JOB) : binary, arguments);
}

// script takes the command as one string for a shell, so every argument is put in single quotes;
// an argument may hold blanks, but no single quote. With stty "-icanon" the string reads: stty
// -icanon && 'program' 'address' 'folder'.
void TestCli::startOnTerminal(QProcess &program, const QStringList &arguments, const QString &stty)
{
    QStringList command;
    if (!stty.isEmpty())
        command += {u"stty"_s, stty, u"&&"_s};
    for (const QString &argument : QStringList{QStringLiteral(CLI_JOB)} + arguments)
        command.append(u'\'' + argument + u'\'');
    // The option e makes script end with the status of the command, which the tests compare; q
    // leaves out its own messages, and the record it would write goes to /dev/null.
    start(program, {u"-qec"_s, command.join(u' '), u"/dev/null"_s}, u"script"_s);
}

bool TestCli::finish(QProcess &program)
{
    // A program that has already ended sends no further signal, and the wait would last its full
    // two minutes.
    if (program.state() != QProcess::NotRunning) {
        // The spy's wait runs the event loop, so the objects of this thread go on working;
        // QProcess::waitForFinished would block them.
        QSignalSpy ended(&program, &QProcess::finished);
        ended.wait(120000); // a bound for a program that hangs, far beyond a loaded machine's run
    }
    // The state is asked again because the wait may also have run out of time.
    return program.state() == QProcess::NotRunning && program.exitStatus() == QProcess::NormalExit;
}

QStringList TestCli::lines(const QByteArray &output)
{
    // The line end of the last line leaves an empty part, which is removed; empty lines elsewhere
    // stay and make a comparison fail. No output at all gives an empty list.
    QStringList result = QString::fromUtf8(output).split(u'\n');
    if (!result.isEmpty() && result.last().isEmpty())
        result.removeLast();
    return result;
}

// A one-page gallery at /photos/someone/ (or the member's) of the photos given (1_aa, 2_bb, ...).
void TestCli::serveGallery(const QByteArrayList &photos, const QString &member)
{
    // The page shows each photo at its "_m.jpg" address, but nothing serves the photos themselves:
    // a photo that the test gives no route cannot be saved. The page names itself without the
    // slash at the end and is served with it.
    const QString gallery = u"/photos/"_s + member;
    QByteArray page =
        "<meta property=\"og:url\" content=\"" + m_server.url(gallery).toUtf8() + "\">\n";
    for (const QByteArray &photo : photos)
        page += "<div data-photo-owner=\"x\"><img src=\"" + m_server.url(u"/live/"_s).toUtf8() +
                photo + "_m.jpg\"></div>\n";
    m_server.serve(gallery.toUtf8() + '/', page);
}

void TestCli::wholeGalleryLogsAsTheWindowDoes()
{
    serveGallery({"1_aa", "2_bb"});
    m_server.serve("/live/1_aa_o.jpg", jpeg("first"));
    // The original of the second photo leads to another image instead, so the program has to go on
    // to its next attempt, which is size b by AttemptSizes.
    m_server.redirect("/live/2_bb_o.jpg", m_server.url(u"/unavailable.png"_s));
    m_server.serve("/live/2_bb_b.jpg", jpeg("second, large"));
    QProcess program;
    start(program, {m_server.url(u"/photos/someone/"_s), m_folder->path()});
    QVERIFY(finish(program));
    // The whole output is compared, so one more line fails the test; the second photo's move to
    // another size must not be logged.
    QCOMPARE(lines(program.readAllStandardOutput()),
             (QStringList{u"Reading Flickr URL"_s, u"Downloading photo (1_aa)"_s,
                          u"Downloading photo (2_bb)"_s, u"Done"_s}));
    QCOMPARE(program.exitCode(), 0);
    QVERIFY2(program.readAllStandardError().isEmpty(), "no progress line without a terminal");
    // The file is named without the size, though its bytes come from the large one.
    QCOMPARE(fileBytes(m_folder->filePath(u"2_bb.jpg"_s)), jpeg("second, large"));
}

QList<SitePhoto> TestCli::serveStream(FakeApi &api, const QString &key, int shown)
{
    // Two photos, both listed by the API. With shown at 1 the page holds only the first, and the
    // second can be found through the API alone.
    const QList<SitePhoto> stream{{u"51234567890"_s, u"0a1b2c3d4e"_s, u"l"_s},
                                  {u"51234567891"_s, u"5f6e7d8c9b"_s, u"l"_s}};
    api.setListing(u"flickr.people.getPhotos"_s, QString::fromLatin1(FakeApi::Nsid), stream);
    servePhotoHost(m_server);
    for (const SitePhoto &photo : stream)
        serveSizes(m_server, photo, listedKeys(photo));
    // Cuts off "http:" and leaves "//host:port", an address without a scheme as the page's model
    // carries it.
    const QString host = m_server.url().mid(int(qstrlen("http:")));
    m_server.servePage("/photos/someone/", albumPage(host, m_server.url(u"/photos/someone"_s),
                                                     stream.mid(0, shown), 2, key));
    return stream;
}

void TestCli::galleryBeyondItsPageThroughTheApi()
{
    const QString key = u"00112233445566778899aabbccddeeff"_s;
    FakeApi api(m_server, m_server.url(), key);
    // One photo on the page, two in the stream.
    serveStream(api, key, 1);

    QProcess program;
    start(program, {u"--verbose"_s, m_server.url(u"/photos/someone/"_s), m_folder->path()});
    QVERIFY(finish(program));
    // The page's own photo waits for the API's first answer, which names what it is.
    const QStringList log = lines(program.readAllStandardOutput());
    QCOMPARE(log.filter(u"Downloading photo"_s),
             (QStringList{u"Downloading photo (51234567890_0a1b2c3d4e)"_s,
                          u"Downloading photo (51234567891_5f6e7d8c9b)"_s}));
    QVERIFY(log.contains(u"Listing photos 1 to 2 of 2"_s));
    QVERIFY(log.contains(siteLimitLine(2)));
    // Nothing else may be logged: the six are the first line, the listing, two photos, the site
    // limit and the last line.
    QCOMPARE(log.size(), 6);
    QCOMPARE(log.first(), u"Reading Flickr URL"_s);
    QCOMPARE(log.last(), u"Done"_s);
    QCOMPARE(program.exitCode(), 0);
    // One answer lists both photos, so a second call would be a request too many.
    QCOMPARE(api.calls().size(), 1);
    const QString diagnostics = QString::fromUtf8(program.readAllStandardError());
    // Makes sure that the calls are logged at all; otherwise the check for the key below would
    // pass on an empty output.
    QVERIFY(diagnostics.contains(u"flickr.people.getPhotos"_s));
    QVERIFY2(!diagnostics.contains(key), "the site's key is never logged");
    QCOMPARE(folderEntries(m_folder->path()),
             (QStringList{u"51234567890_0a1b2c3d4e.jpg"_s, u"51234567891_5f6e7d8c9b.jpg"_s}));
}

void TestCli::detailsBesideThePhotos()
{
    const QString key = u"00112233445566778899aabbccddeeff"_s;
    FakeApi api(m_server, m_server.url(), key);
    // Both photos stand on the page already, so it is the details that need the API here.
    serveStream(api, key, 2);

    QProcess program;
    start(program, {u"--details"_s, m_server.url(u"/photos/someone/"_s), m_folder->path()});
    QVERIFY(finish(program));
    QCOMPARE(program.exitCode(), 0);
    // The date has to be asked for in the listing call itself, among its extras.
    QVERIFY(api.calls().first().queryItemValue(u"extras"_s).contains(u"date_taken"_s));
    // The details go into a file named after the whole photo file, extension included, so that
    // each stands beside its photo.
    QCOMPARE(folderEntries(m_folder->path()),
             (QStringList{u"51234567890_0a1b2c3d4e.jpg"_s, u"51234567890_0a1b2c3d4e.jpg.xmp"_s,
                          u"51234567891_5f6e7d8c9b.jpg"_s, u"51234567891_5f6e7d8c9b.jpg.xmp"_s}));
    const QByteArray sidecar = fileBytes(m_folder->filePath(u"51234567891_5f6e7d8c9b.jpg.xmp"_s));
    QXmlStreamReader xml(sidecar);
    // Reading to the end is the test: the reader finds an error in the XML only when it gets
    // there.
    while (!xml.atEnd())
        xml.readNext();
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QVERIFY(sidecar.startsWith("<?xpacket begin="));
    // Neither text is set in this test; both belong to the data that the helpers serve, and so
    // show that the details reached the file.
    QVERIFY(sidecar.contains("Some One"));
    QVERIFY(sidecar.contains("2024-07-14T10:20:30"));
}

void TestCli::videosSavedOrLeftOut_data()
{
    QTest::addColumn<QStringList>("options");
    // In the order in which folderEntries gives the names, as the two lists are compared item by
    // item.
    QTest::addColumn<QStringList>("saved");
    QTest::addColumn<QString>("said"); // the log line of the video

    QTest::newRow("saved as a video")
        << QStringList()
        << QStringList{u"51234567890_0a1b2c3d4e.jpg"_s, u"52000000000_a0b0c0d000.mp4"_s}
        << u"Downloading video (52000000000_a0b0c0d000)"_s;
    QTest::newRow("--no-videos") << QStringList{u"--no-videos"_s}
                                 << QStringList{u"51234567890_0a1b2c3d4e.jpg"_s}
                                 << u"Left out 1 video."_s;
}

void TestCli::videosSavedOrLeftOut()
{
    QFETCH(QStringList, options);
    QFETCH(QStringList, saved);
    QFETCH(QString, said);
    const QString key = u"00112233445566778899aabbccddeeff"_s;
    FakeApi api(m_server, m_server.url(), key);
    // One photo and one video in the same stream: the photo has to be saved in both rows, whatever
    // becomes of the video.
    const QList<SitePhoto> items{{u"51234567890"_s, u"0a1b2c3d4e"_s, u"l"_s},
                                 makeVideo(52000000000)};
    api.setListing(u"flickr.people.getPhotos"_s, QString::fromLatin1(FakeApi::Nsid), items);
    api.setVideo(items[1]);
    servePhotoHost(m_server);
    for (const SitePhoto &item : items)
        serveSizes(m_server, item, listedKeys(item));
    // Served in the row with --no-videos too, so that the video is missing there because of the
    // option and not because it could not be fetched.
    serveStreams(m_server, api, items[1]);
    const QString host = m_server.url().mid(int(qstrlen("http:")));
    m_server.servePage("/photos/someone/",
                       albumPage(host, m_server.url(u"/photos/someone"_s), items, 2, key));

    QProcess program;
    start(program, options + QStringList{m_server.url(u"/photos/someone/"_s), m_folder->path()});
    QVERIFY(finish(program));
    QCOMPARE(program.exitCode(), 0);
    const QStringList log = lines(program.readAllStandardOutput());
    // Exactly once: a video logged twice fails as well as one not logged.
    QCOMPARE(log.count(said), 1);
    QCOMPARE(folderEntries(m_folder->path()), saved);
}

void TestCli::signInFromACookiesFile_data()
{
    QTest::addColumn<QByteArray>("file"); // empty: none there
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("saved");
    // The fields read: this host only, every path, not secure, for the session. A secure cookie
    // would be held back by cookieHeader, as the test server speaks plain http.
    QTest::newRow("the browser's cookies: the whole stream")
        << QByteArray("# Netscape HTTP Cookie File\n127.0.0.1\tFALSE\t/\tFALSE\t0\t"
                      "cookie_session\ts3cr3t-session\n")
        << 0 << 2;
    QTest::newRow("no such file: refused") << QByteArray() << 2 << 0;
}

// The restricted photo is listed only to the signed-in visitor; no secret shows anywhere.
void TestCli::signInFromACookiesFile()
{
    QFETCH(QByteArray, file);
    QFETCH(int, status);
    QFETCH(int, saved);
    const QString key = u"00112233445566778899aabbccddeeff"_s;
    // The "&" and "#" have to be encoded in a request, so a csrf put there as it stands would
    // arrive cut; the check of the output below looks for both spellings.
    const QString csrf = u"1765000000:cs&rf#"_s;
    FakeApi api(m_server, m_server.url(), key);
    const QList<SitePhoto> stream = serveStream(api, key, 1);
    // Everyone is given the first photo, and only the signed-in visitor the second, so the number
    // of files saved tells whether the sign-in reached the API.
    api.setListing(u"flickr.people.getPhotos"_s, QString::fromLatin1(FakeApi::Nsid),
                   stream.mid(0, 1));
    api.setRestricted(u"flickr.people.getPhotos"_s, QString::fromLatin1(FakeApi::Nsid),
                      stream.mid(1));
    api.setSignIn("cookie_session=s3cr3t-session", csrf);
    const QByteArray page = albumPage(m_server.url().mid(int(qstrlen("http:"))),
                                      m_server.url(u"/photos/someone"_s), stream.mid(0, 1), 2, key);
    // The page too depends on the cookie: a request without it gets an empty csrf, which
    // scanPageSignIn takes for a visitor not signed in.
    m_server.setHandler("/photos/someone/", [page, csrf](const RecordedRequest &request) {
        Route route;
        route.body =
            withSignIn(page, request.headers.value("cookie").contains("s3cr3t") ? csrf : QString());
        return route;
    });
    // Kept outside the output folder, whose entries are counted below.
    const QString cookies = m_folder->filePath(u"cookies.txt"_s);
    // In the row without content no file is written, and the program is given a path that leads
    // nowhere.
    if (!file.isEmpty())
        writeFile(cookies, file);
    const QString output = m_folder->filePath(u"out"_s);
    QVERIFY(QDir().mkdir(output));

    QProcess program;
    start(program,
          {u"--verbose"_s, u"--cookies"_s, cookies, m_server.url(u"/photos/someone/"_s), output});
    QVERIFY(finish(program));
    QCOMPARE(program.exitCode(), status);
    QCOMPARE(folderEntries(output).size(), saved);
    // Both streams together, as --verbose adds lines on standard error and a secret must show in
    // neither.
    const QString shown =
        QString::fromUtf8(program.readAllStandardOutput() + program.readAllStandardError());
    QVERIFY2(!shown.contains(u"s3cr3t"_s) && !shown.contains(u"cs&rf"_s) &&
                 !shown.contains(u"cs%26rf"_s),
             "no cookie and no csrf in any line");
    // The number of cookies may be told, their content may not; a file that cannot be read is
    // named by its path.
    if (status == 0)
        QVERIFY(shown.contains(u"with 1 cookies"_s));
    else
        QVERIFY(shown.contains(u"Cannot read the sign-in from \""_s + cookies + u"\"."_s));
}

void TestCli::eachAddressReadsTheSignIn_data()
{
    QTest::addColumn<bool>("removed"); // the file goes after the first address; else rewritten
    QTest::newRow("rewritten: the next address's job sends what it holds then") << false;
    QTest::newRow("gone: the next address is refused, and the run ends there") << true;
}

// With several addresses, each address's job reads the sign-in itself and drops it at its end.
void TestCli::eachAddressReadsTheSignIn()
{
    QFETCH(bool, removed);
    const QString cookies = m_folder->filePath(u"cookies.txt"_s);
    // One line of a cookies file with the given value; everything else stays the same, so a
    // request's cookie tells which version of the file was read.
    const auto cookieLine = [](const QByteArray &value) {
        return "127.0.0.1\tFALSE\t/\tFALSE\t0\tcookie_session\t" + value + '\n';
    };
    writeFile(cookies, cookieLine("one"));
    // The file changes while the first address is being served, after that job has read it and
    // before the next one does. A sign-in kept from the first job would show as "one" in the later
    // requests.
    m_server.setHandler("/photos/a/", [&](const RecordedRequest &) {
        if (removed)
            QFile::remove(cookies);
        else
            writeFile(cookies, cookieLine("two"));
        Route route;
        route.body = "<p>no photos</p>\n";
        return route;
    });
    for (const char *path : {"/photos/b/", "/photos/c/"})
        m_server.serve(path, "<p>no photos</p>\n");
    const QString output = m_folder->filePath(u"out"_s);
    QVERIFY(QDir().mkdir(output));
    QProcess program;
    start(program, {u"--cookies"_s, cookies, m_server.url(u"/photos/a/"_s),
                    m_server.url(u"/photos/b/"_s), m_server.url(u"/photos/c/"_s), output});
    QVERIFY(finish(program));
    QByteArrayList sent;
    // Path and cookie of each request, in the order they came, to compare both at once.
    for (const RecordedRequest &request : m_server.requests())
        sent.append(request.path + ' ' + request.headers.value("cookie"));
    const QString reading = u"Reading the sign-in from \""_s + cookies + u'"';
    const QStringList shown = lines(program.readAllStandardOutput());
    // When the file is gone, the second job still says that it reads the sign-in before it fails,
    // and the third never starts: two lines instead of three.
    QCOMPARE(shown.count(reading), removed ? 2 : 3);
    if (removed) {
        QCOMPARE(program.exitCode(), 2);
        // Without its sign-in, the second address is not asked for at all, not even as a visitor
        // who is signed out.
        QCOMPARE(sent, (QByteArrayList{"/photos/a/ cookie_session=one"}));
        QVERIFY(QString::fromUtf8(program.readAllStandardError())
                    .contains(u"Cannot read the sign-in from \""_s + cookies + u"\"."_s));
        // The third address counts among the three though the run ended before it.
        QCOMPARE(shown.last(), u"Saved 0 of 3 addresses whole."_s);
        return;
    }
    // The pages hold no photos, so no address counts as saved whole, and the status is 1 although
    // each page was read.
    QCOMPARE(program.exitCode(), 1);
    QCOMPARE(sent, (QByteArrayList{"/photos/a/ cookie_session=one", "/photos/b/ cookie_session=two",
                                   "/photos/c/ cookie_session=two"}));
}

void TestCli::shortLinkToMemberAlbums()
{
    const QString key = u"00112233445566778899aabbccddeeff"_s;
    const QList<SitePhoto> photos{{u"51234567890"_s, u"0a1b2c3d4e"_s, u"l"_s}};
    FakeApi api(m_server, m_server.url(), key);
    // The album's title holds a colon, which the log shows as it is and the folder's name below
    // does not.
    api.setAlbums(QString::fromLatin1(FakeApi::Nsid), {{u"72157"_s, u"Trip: day 1"_s}});
    api.setListing(u"flickr.photosets.getPhotos"_s, u"72157"_s, photos);
    servePhotoHost(m_server);
    serveSizes(m_server, photos[0], listedKeys(photos[0]));
    const QString host = m_server.url().mid(int(qstrlen("http:")));
    const QString albums = m_server.url(u"/photos/12345678@N00/albums"_s);
    // The page itself shows no photo: the albums and what is in them come from the API.
    m_server.serve("/photos/12345678@N00/albums/",
                   galleryPage(host, albums, {}, photosModel(host, {}), key));
    m_server.redirect("/short/ps/x", albums + u'/');

    QProcess program;
    start(program, {u"--verbose"_s, m_server.url(u"/short/ps/x"_s), m_folder->path()});
    QVERIFY(finish(program));
    // The short link leaves no line of its own here; where it led is told on standard error, with
    // --verbose.
    QCOMPARE(lines(program.readAllStandardOutput()),
             (QStringList{u"Reading Flickr URL"_s, u"Album \"Trip: day 1\""_s,
                          u"Listing photos 1 to 1 of 1"_s,
                          u"Downloading photo (51234567890_0a1b2c3d4e)"_s, siteLimitLine(1),
                          u"Done"_s}));
    QCOMPARE(program.exitCode(), 0);
    QVERIFY(QString::fromUtf8(program.readAllStandardError())
                .contains(u"short link "_s + m_server.url(u"/short/ps/x"_s) + u" led to "_s +
                          albums + u'/'));
    // The album gets a folder of its own inside the output folder, its colon turned into an
    // underscore.
    QCOMPARE(folderEntries(m_folder->filePath(u"Trip_ day 1"_s)),
             QStringList{u"51234567890_0a1b2c3d4e.jpg"_s});
}

void TestCli::keyInNoLogLine_data()
{
    QTest::addColumn<QString>("road"); // how the key comes back
    // The key can come back in a text the API sends or in an address it redirects to; each reaches
    // the log on another way, and both have to be covered.
    QTest::newRow("the API's message repeats it") << u"message"_s;
    QTest::newRow("an answer redirects to an address with it in its path") << u"redirect"_s;
}

void TestCli::keyInNoLogLine()
{
    QFETCH(QString, road);
    const QString key = u"00112233445566778899aabbccddeeff"_s;
    const QList<SitePhoto> album{{u"51234567890"_s, u"0a1b2c3d4e"_s, u"l"_s}};
    FakeApi api(m_server, m_server.url(), key);
    servePhotoHost(m_server);
    // The page's one photo can be saved without the API, so the run still ends with status 0 when
    // the API fails.
    serveSizes(m_server, album[0], listedKeys(album[0]));
    const QString host = m_server.url().mid(int(qstrlen("http:")));
    m_server.serve("/photos/someone/",
                   albumPage(host, m_server.url(u"/photos/someone"_s), album, 2, key));
    if (road == u"message") {
        // The next two calls fail, so that a second try of the program does not succeed and leave
        // the message unlogged.
        api.failNext(FakeApi::failure(100, u"Invalid API Key (Key not found: "_s + key + u')'), 2);
    } else {
        Route moved{302, "moved", {}, ReplyMode::Normal, 0, 429, {}, 0};
        // The key is part of the path here and not of the query, so leaving out the query would
        // not be enough to hide it.
        moved.headers.append({"Location", m_server.url(u"/keys/"_s + key + u"/x"_s).toUtf8()});
        api.failNext(moved, 2);
    }

    QProcess program;
    start(program, {u"--verbose"_s, m_server.url(u"/photos/someone/"_s), m_folder->path()});
    QVERIFY(finish(program));
    QCOMPARE(program.exitCode(), 0);
    // Without a call to the API, nothing could have brought the key back and the checks below
    // would prove nothing.
    QVERIFY(!api.calls().isEmpty());
    const QString output = QString::fromUtf8(program.readAllStandardOutput());
    const QString diagnostics = QString::fromUtf8(program.readAllStandardError());
    // The masked text has to be there: it shows that the message was logged with the key replaced,
    // and not merely left out.
    QVERIFY(
        diagnostics.contains(road == u"message" ? u"Key not found: <key>"_s : u"/keys/<key>/x"_s));
    QVERIFY2(!(output + diagnostics).contains(key), qPrintable(diagnostics));
}

void TestCli::failedPhotoGivesStatusOne()
{
    serveGallery({"1_aa", "2_bb"});
    // Only the second photo has a route, so no attempt at the first one finds a photo. One failure
    // is enough for status 1, though the other photo is saved.
    m_server.serve("/live/2_bb_o.jpg", jpeg("second"));
    QProcess program;
    start(program,
          {u"--only-current-page"_s, m_server.url(u"/photos/someone/"_s), m_folder->path()});
    QVERIFY(finish(program));
    QCOMPARE(program.exitCode(), 1);
    QVERIFY(lines(program.readAllStandardOutput()).contains(u"Cannot download photo \"1_aa\"."_s));
}

// Addresses given and read from standard input are saved one after another, each as if run
// alone; the summary counts those saved whole and the status is the worst of them.
void TestCli::severalAddressesOneAfterAnother()
{
    serveGallery({"1_aa"});
    m_server.serve("/live/1_aa_o.jpg", jpeg("first"));
    // The photo of the second member is never served, so the second address fails and the first
    // does not.
    serveGallery({"3_cc"}, u"other"_s);
    const QString first = m_server.url(u"/photos/someone/"_s);
    const QString second = m_server.url(u"/photos/other/"_s);
    QProcess program;
    // The "-" stands for standard input; the address on the command line comes first, those read
    // follow it.
    start(program, {u"--input-file"_s, u"-"_s, first, m_folder->path()});
    // The comment and the empty line must not be counted as addresses: the log below speaks of two
    // in all.
    program.write("# the other member\n\n" + second.toUtf8() + "\n");
    // Ends the input; a program that reads to its end would otherwise wait for more.
    program.closeWriteChannel();
    QVERIFY(finish(program));
    // Each address has its own first and last line, and the count of photos appears only for the
    // address that lacks one.
    QCOMPARE(lines(program.readAllStandardOutput()),
             (QStringList{u"Address 1 of 2: "_s + first, u"Reading Flickr URL"_s,
                          u"Downloading photo (1_aa)"_s, u"Done"_s, u"Address 2 of 2: "_s + second,
                          u"Reading Flickr URL"_s, u"Downloading photo (3_cc)"_s,
                          u"Cannot download photo \"3_cc\"."_s, u"Saved 0 of 1 photos."_s,
                          u"Done"_s, u"Saved 1 of 2 addresses whole."_s}));
    // The statuses of the two are 0 and 1, and the run takes the worse.
    QCOMPARE(program.exitCode(), 1);
    QCOMPARE(fileBytes(m_folder->filePath(u"1_aa.jpg"_s)), jpeg("first"));
}

// On a terminal, the transfer line of the second address shows no count of the first.
void TestCli::transferLineOfEachAddressItsOwn()
{
    serveGallery({"1_aa"});
    m_server.serve("/live/1_aa_o.jpg", jpeg("first"));
    serveGallery({"3_cc"}, u"other"_s);
    m_server.serve("/live/3_cc_o.jpg", jpeg("second"));
    m_server.hold("/photos/other/"); // its page is read while the line shows
    QProcess program;
    // The transfer line is drawn only on a terminal, so a plain start would show nothing to check.
    startOnTerminal(program, {m_server.url(u"/photos/someone/"_s),
                              m_server.url(u"/photos/other/"_s), m_folder->path()});
    QByteArray output;
    // Each reading empties the buffer of the process, so the output is gathered and searched as a
    // whole. Empty until the second address begins.
    const auto secondLine = [&] {
        output += program.readAllStandardOutput();
        const qsizetype second = output.indexOf("Address 2 of 2");
        return second < 0 ? QByteArray() : output.mid(second);
    };
    // A speed followed by the sequence that clears the rest of the line marks a transfer line that
    // was really drawn.
    QTRY_VERIFY_WITH_TIMEOUT(secondLine().contains("/s\x1b[K"), 10000);
    // A count taken over from the first address would show as "... photos, " in this line.
    QVERIFY2(!secondLine().contains(" photos, "), secondLine().constData());
    // Let go only after the check; finish would otherwise wait in vain for a program that waits
    // for its page.
    m_server.release("/photos/other/");
    QVERIFY(finish(program));
    QCOMPARE(program.exitCode(), 0);
}

void TestCli::transfersAtOnce_data()
{
    QTest::addColumn<QStringList>("options");
    // The number that has to be reached and not passed.
    QTest::addColumn<int>("most");
    // The rows spell the option both ways, with its value as an argument of its own and after "=".
    QTest::newRow("one after another") << QStringList{u"--transfers"_s, u"1"_s} << 1;
    QTest::newRow("three") << QStringList{u"--transfers=3"_s} << 3;
    QTest::newRow("six unless told") << QStringList{} << 6;
    QTest::newRow("eight, the most") << QStringList{u"--transfers=8"_s} << 8;
}

void TestCli::transfersAtOnce()
{
    QFETCH(QStringList, options);
    QFETCH(int, most);
    // More photos than any number at once, so that the most open shows the number.
    const QByteArrayList names{"1_aa", "2_bb", "3_cc", "4_dd", "5_ee",
                               "6_ff", "7_gg", "8_hh", "9_ii"};
    serveGallery(names);
    for (const QByteArray &name : names) {
        // Each photo is served but held, so that the program's requests pile up until the test
        // lets them go.
        m_server.serve("/live/" + name + "_o.jpg", jpeg(name));
        m_server.hold("/live/" + name + "_o.jpg");
    }
    // A photo is answered only once as many as may run are asked for, or all are: the most at
    // once are open then, however slowly the program runs.
    QByteArrayList held; // oldest first
    // Bounds the connection to this test: the server lives on, while held does not. Declared after
    // held, it is destroyed first, and no later request can reach a list that is gone.
    QObject watching;
    connect(&m_server, &TestHttpServer::requestArrived, &watching, [&](const QByteArray &path) {
        if (!path.startsWith("/live/"))
            return;
        held.append(path);
        // With 6 at once and 9 photos, the sixth request lets the oldest go, which makes room for
        // the seventh, and so on. After the ninth no further one comes, and without this test the
        // last five would be held for ever.
        const bool allAsked = photoRequests(m_server).size() == names.size();
        while (!held.isEmpty() && (held.size() == most || allAsked))
            m_server.release(held.takeFirst());
    });
    QProcess program;
    start(program, options + QStringList{m_server.url(u"/photos/someone/"_s), m_folder->path()});
    QVERIFY(finish(program));
    QCOMPARE(program.exitCode(), 0);
    // Equal, not just at most: a program that stays below the number fails too.
    QCOMPARE(m_server.mostOpenAtOnce("/live/"), most);
    // They start in the gallery's order, whatever the number.
    QStringList inOrder;
    for (const QByteArray &name : names)
        inOrder.append(QString::fromLatin1(name + "_o.jpg"));
    // Also shows that each photo was asked for once, as its original.
    QCOMPARE(photoRequests(m_server), inOrder);
    QCOMPARE(folderEntries(m_folder->path()).size(), names.size());
}

void TestCli::refused_data()
{
    // The server's address and the folder are known only when the test runs, so the rows hold
    // placeholders that refused replaces.
    QTest::addColumn<QStringList>("arguments"); // {site} and {folder} stand for the two
    QTest::addColumn<QString>("message");       // the first words on standard error
    QTest::newRow("another site") << QStringList{u"https://elsewhere.example/x/"_s, u"{folder}"_s}
                                  << u"Flickr URL should start with"_s;
    QTest::newRow("no such folder") << QStringList{u"{site}photos/x/"_s, u"{folder}/missing"_s}
                                    << u"Output folder does not exist."_s;
    QTest::newRow("an unknown option")
        << QStringList{u"--bogus"_s, u"{site}photos/x/"_s, u"{folder}"_s} << u"Unknown option"_s;
    // The options contradict each other, and the program answers with its usage instead of
    // choosing one.
    QTest::newRow("both overwrite options")
        << QStringList{u"--overwrite"_s, u"--no-overwrite"_s, u"{site}photos/x/"_s, u"{folder}"_s}
        << u"Usage:"_s;
    QTest::newRow("no folder") << QStringList{u"{site}photos/x/"_s} << u"Usage:"_s;
    QTest::newRow("a browser it does not know")
        << QStringList{u"--cookies-from-browser"_s, u"netscape:work"_s, u"{site}photos/x/"_s,
                       u"{folder}"_s}
        << u"--cookies-from-browser takes one of firefox, chromium, chrome, brave, edge, "
           u"vivaldi, opera, and :PROFILE."_s;
    QTest::newRow("two sign-ins") << QStringList{u"--cookies-from-firefox"_s,
                                                 u"--cookies-from-browser"_s, u"chromium"_s,
                                                 u"{site}photos/x/"_s, u"{folder}"_s}
                                  << u"Usage:"_s;
    QTest::newRow("a second address of another site: checked before the first job")
        << QStringList{u"{site}photos/x/"_s, u"https://elsewhere.example/y/"_s, u"{folder}"_s}
        << u"Address 2: Flickr URL should start with"_s;
    QTest::newRow("an input file that is no text")
        << QStringList{u"--input-file"_s, u"{folder}/binary.txt"_s, u"{folder}"_s}
        << u"Cannot read addresses from"_s;
    QTest::newRow("an input file of comments only")
        << QStringList{u"--input-file"_s, u"{folder}/comments.txt"_s, u"{folder}"_s}
        << u"Cannot read addresses from"_s;
    QTest::newRow("no input file")
        << QStringList{u"--input-file"_s, u"{folder}/missing.txt"_s, u"{folder}"_s}
        << u"Cannot read addresses from"_s;
    // Just below the range, just above it, and no number at all.
    for (const QString &count : {u"0"_s, u"9"_s, u"x"_s})
        QTest::addRow("--transfers %s", qPrintable(count))
            << QStringList{u"--transfers"_s, count, u"{site}photos/x/"_s, u"{folder}"_s}
            << u"--transfers takes a number from 1 to 8."_s;
}

void TestCli::refused()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    // arguments is the test's own copy of the row, so it may be changed in place.
    for (QString &argument : arguments)
        argument.replace(u"{site}"_s, m_server.url(u"/"_s))
            .replace(u"{folder}"_s, m_folder->path());
    // The length has to be given because of the NUL inside: ten characters of address and three
    // bytes after them make 13.
    writeFile(m_folder->filePath(u"binary.txt"_s), QByteArray("https://x/\0\x01\x02", 13));
    writeFile(m_folder->filePath(u"comments.txt"_s), "# nothing but comments\n\n  \n#\n");
    QProcess program;
    start(program, arguments);
    QVERIFY(finish(program));
    // 2 stands for a run that was refused, apart from the 1 of a run that left something unsaved.
    QCOMPARE(program.exitCode(), 2);
    const QString error = QString::fromUtf8(program.readAllStandardError());
    // Only the beginning is compared, as a message may go on with the site's address or the rest
    // of the usage.
    QVERIFY2(error.startsWith(message), qPrintable(error));
    // Every refusal comes before the first request, also where the first of two addresses would
    // have been good.
    QVERIFY(m_server.requests().isEmpty());
}

void TestCli::refusedAddressNamed_data()
{
    QTest::addColumn<QStringList>("arguments"); // {site} stands for the site's prefix
    QTest::addColumn<QByteArray>("list");       // list.txt, or standard input for "-"
    QTest::addColumn<QString>("named");         // what names the bad address

    const QByteArray good = "{site}photos/x/\n";
    const QByteArray bad = "https://elsewhere.example/y/\n";
    // Every address is checked before the first job: 9999 good ones stand before the bad one, and
    // none of them may be fetched.
    QTest::newRow("the last of 10,000 in a file")
        << QStringList{u"--input-file"_s, u"list.txt"_s} << good.repeated(9999) + bad
        << u"Address 10000 (line 10000 of list.txt)"_s;
    QTest::newRow("in a file after two of the command line, comments and blank lines")
        << QStringList{u"{site}photos/a/"_s, u"{site}photos/b/"_s, u"--input-file"_s, u"list.txt"_s}
        << "# mine\n\n" + good + "  \n" + bad + good << u"Address 4 (line 5 of list.txt)"_s;
    QTest::newRow("from standard input")
        << QStringList{u"--input-file"_s, u"-"_s} << "\n# theirs\n" + bad
        << u"Address 1 (line 3 of standard input)"_s;
    // An address of the command line has no line to name, so its number stands alone.
    QTest::newRow("the third of the command line")
        << QStringList{u"{site}photos/a/"_s, u"{site}photos/b/"_s,
                       u"https://elsewhere.example/y/"_s}
        << QByteArray() << u"Address 3"_s;
}

// A refused address among many is named by its number and where it was read, before any job.
void TestCli::refusedAddressNamed()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, list);
    QFETCH(QString, named);
    const QString prefix = m_server.url(u"/"_s);
    for (QString &argument : arguments)
        argument.replace(u"{site}"_s, prefix);
    list.replace("{site}", prefix.toUtf8());
    const bool fromInput = arguments.contains(u"-"_s);
    // Written for the row without a list as well, where it is empty and no argument names it.
    if (!fromInput)
        writeFile(m_folder->filePath(u"list.txt"_s), list);
    QProcess program;
    program.setWorkingDirectory(m_folder->path()); // the file named as given: "list.txt"
    start(program, arguments + QStringList{m_folder->path()});
    if (fromInput) {
        program.write(list);
        program.closeWriteChannel();
    }
    QVERIFY(finish(program));
    QCOMPARE(program.exitCode(), 2);
    // One line and no more: neither the usage nor a message for any other address.
    QCOMPARE(lines(program.readAllStandardError()),
             QStringList{named + u": Flickr URL should start with \""_s + prefix + u"\"."_s});
    // Not even the line that announces the first address may be out by then.
    QVERIFY(program.readAllStandardOutput().isEmpty());
    QVERIFY(m_server.requests().isEmpty());
}

void TestCli::existingPhoto_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("terminal"); // standard input a terminal that answers y
    QTest::addColumn<bool>("replaced");
    QTest::newRow("--no-overwrite keeps it") << QStringList{u"--no-overwrite"_s} << false << false;
    QTest::newRow("no terminal to ask: kept") << QStringList() << false << false;
    QTest::newRow("--overwrite replaces it") << QStringList{u"--overwrite"_s} << false << true;
    QTest::newRow("asked on the terminal, y") << QStringList() << true << true;
}

void TestCli::existingPhoto()
{
    QFETCH(QStringList, options);
    QFETCH(bool, terminal);
    QFETCH(bool, replaced);
    serveGallery({"1_aa"});
    m_server.serve("/live/1_aa_o.jpg", jpeg("new"));
    // Its content differs from the served photo, so that the bytes tell afterwards whether it was
    // replaced.
    writeFile(m_folder->filePath(u"1_aa.jpg"_s), "the user's photo");
    const QStringList arguments =
        options + QStringList{m_server.url(u"/photos/someone/"_s), m_folder->path()};
    QProcess program;
    if (terminal) {
        startOnTerminal(program, arguments);
        QVERIFY(program.waitForStarted());
        // Written without waiting for the question: the terminal keeps the line until the program
        // reads it.
        program.write("y\n");
    } else {
        start(program, arguments);
        // Standard input is a pipe at its end here, so there is no terminal to ask and no answer
        // to wait for.
        program.closeWriteChannel();
    }
    QVERIFY(finish(program));
    // A photo kept is no failure: the status is 0 in all rows.
    QCOMPARE(program.exitCode(), 0);
    QCOMPARE(fileBytes(m_folder->filePath(u"1_aa.jpg"_s)),
             replaced ? jpeg("new") : QByteArray("the user's photo"));
    const QString output = QString::fromUtf8(program.readAllStandardOutput());
    // The summary comes only when something was kept; a run that replaced the photo goes without
    // it.
    QCOMPARE(output.contains(u"Saved 0 of 1 photos, kept 1 already in the folder."_s), !replaced);
}

void TestCli::terminalQuestionTakesFiveKeys_data()
{
    QTest::addColumn<QByteArrayList>("keys"); // each written once a question comes, a line each
    QTest::addColumn<QString>("stty");        // how the terminal is set
    QTest::addColumn<QByteArrayList>("replaced");
    QTest::addColumn<QString>("closing"); // a line the log must hold
    QTest::addColumn<int>("status");

    // These three are in the folder beforehand; the fourth photo is new and is saved in every row
    // but the one that stops.
    const QByteArrayList all{"1_aa", "2_bb", "3_cc"};
    const QString kept = u"Saved 1 of 4 photos, kept 3 already in the folder."_s;
    const QString downloaded = u"Downloading photo (4_dd)"_s;
    const QString lines; // the terminal's own setting: a line at a time
    QTest::newRow("y, each") << QByteArrayList{"y", "y", "y"} << lines << all << downloaded << 0;
    QTest::newRow("A, all") << QByteArrayList{"A"} << lines << all << downloaded << 0;
    QTest::newRow("n, each") << QByteArrayList{"n", "n", "n"} << lines << QByteArrayList() << kept
                             << 0;
    QTest::newRow("N, none") << QByteArrayList{"N"} << lines << QByteArrayList() << kept << 0;
    // Stopping at the first question leaves all files as they were. The line of the first photo is
    // out by then, and the status is 1.
    QTest::newRow("c") << QByteArrayList{"c"} << lines << QByteArrayList()
                       << u"Downloading photo (1_aa)"_s << 1;
    // Answers typed ahead wait for the questions they answer, also where the terminal hands
    // over the keys as they come, several lines at once.
    const QByteArrayList typedAhead{"y\nn\nbad\ny"};
    // The four lines go to three questions and a repeated one: y replaces the first photo, n keeps
    // the second, "bad" has the third asked again, and y then replaces it.
    const QByteArrayList firstAndLast{"1_aa", "3_cc"};
    QTest::newRow("typed ahead") << typedAhead << lines << firstAndLast << downloaded << 0;
    QTest::newRow("typed ahead, keys as they come")
        << typedAhead << u"-icanon"_s << firstAndLast << downloaded << 0;
}

void TestCli::terminalQuestionTakesFiveKeys()
{
    QFETCH(QByteArrayList, keys);
    QFETCH(QString, stty);
    QFETCH(QByteArrayList, replaced);
    QFETCH(QString, closing);
    QFETCH(int, status);

    serveGallery({"1_aa", "2_bb", "3_cc", "4_dd"});
    for (const QByteArray name : {"1_aa", "2_bb", "3_cc", "4_dd"}) {
        m_server.serve("/live/" + name + "_o.jpg", jpeg("new"));
        // Without a file of its name, the fourth photo raises no question.
        if (name != "4_dd")
            writeFile(m_folder->filePath(QString::fromLatin1(name + ".jpg")), "saved before");
    }
    // Each key waits for its question.
    QProcess program;
    // The question is asked only on a terminal; the row's setting decides whether that hands over
    // whole lines or keys as they come.
    startOnTerminal(program, {m_server.url(u"/photos/someone/"_s), m_folder->path()}, stty);
    QByteArray output;
    for (const QByteArray &key : keys) {
        // Taken before the wait, so that an earlier question, already answered, does not count for
        // this key.
        const qsizetype asked = output.count("already exists");
        QTRY_VERIFY_WITH_TIMEOUT(
            (output += program.readAllStandardOutput()).count("already exists") > asked, 10000);
        // The line end is added here, so the row with four answers in one item ends its last one
        // too.
        program.write(key + '\n');
    }
    QVERIFY(finish(program));
    output += program.readAllStandardOutput();
    // A question a line: one a bad key answered is asked again.
    QCOMPARE(output.count("already exists"), keys.join('\n').count('\n') + 1);
    QVERIFY(output.contains("[y] to overwrite, [A] to overwrite all, [n] to skip, [N] to skip all, "
                            "[c] to stop:"));
    // Only the row that stops expects something other than 0; keeping photos is a success.
    QCOMPARE(program.exitCode(), status);
    for (const QByteArray name : {"1_aa", "2_bb", "3_cc"})
        QCOMPARE(fileBytes(m_folder->filePath(QString::fromLatin1(name + ".jpg"))),
                 replaced.contains(name) ? jpeg("new") : QByteArray("saved before"));
    // Log lines on standard output, the transfer line and the question on the terminal's other
    // stream: each is looked for alone.
    QVERIFY(output.contains(closing.toUtf8()));
    QCOMPARE(output.contains("Done\r\n"), status == 0); // a terminal ends lines with CR LF
    QCOMPARE(output.contains("Downloading photo (2_bb)"), status == 0); // Cancel: no more
}

void TestCli::signalStopsTheJob_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("onlySize"); // a listed photo's one size: its first attempt is its last
    // finish accepts only a normal exit, so the program has to catch the signal and end by itself
    // in every row.
    QTest::newRow("Ctrl-C") << int(SIGINT) << false;
    QTest::newRow("SIGTERM") << int(SIGTERM) << false;
    QTest::newRow("SIGTERM on a listed photo's only size") << int(SIGTERM) << true;
}

void TestCli::signalStopsTheJob()
{
    QFETCH(int, signal);
    QFETCH(bool, onlySize);
    // The server sends part of the photo and then nothing more, so the transfer is surely under
    // way when the signal comes, however fast the machine is.
    Route stalled{200, jpeg(QByteArray(400000, 'p')), {}, ReplyMode::StallMidBody, 0, 429, {}};
    if (onlySize) {
        // A photo with a single listed size has no attempt left after this one, so a transfer
        // broken off by the signal could be mistaken for a photo that failed.
        const SitePhoto only{u"51234567890"_s, u"0a1b2c3d4e"_s, u"sq"_s};
        m_server.serve("/photos/someone/",
                       albumPage(m_server.url().mid(int(qstrlen("http:"))),
                                 m_server.url(u"/photos/someone"_s), {only}, 1));
        m_server.setRoute(sizePath(only, u"sq"_s).toUtf8(), stalled);
    } else {
        serveGallery({"1_aa"});
        m_server.setRoute("/live/1_aa_o.jpg", stalled);
    }
    QProcess program;
    start(program, {m_server.url(u"/photos/someone/"_s), m_folder->path()});
    // Half the photo is written when the signal comes.
    QTRY_VERIFY_WITH_TIMEOUT(holdsFileWithData(program.processId(), m_folder->path()), 10000);
    ::kill(pid_t(program.processId()), signal);
    QVERIFY(finish(program));
    // The shell's custom for a program ended by a signal: 130 for SIGINT (2), 143 for SIGTERM
    // (15).
    QCOMPARE(program.exitCode(), 128 + signal);
    QVERIFY2(folderEntries(m_folder->path()).isEmpty(), "no part file is left");
    // A stop asked for by the user must not be reported as a photo that cannot be downloaded.
    QVERIFY(lines(program.readAllStandardOutput()).filter(u"Cannot download"_s).isEmpty());
}

void TestCli::killedProgramLeavesNothing()
{
    serveGallery({"1_aa"});
    m_server.setRoute(
        "/live/1_aa_o.jpg",
        Route{200, jpeg(QByteArray(400000, 'p')), {}, ReplyMode::StallMidBody, 0, 429, {}});
    QProcess program;
    start(program, {m_server.url(u"/photos/someone/"_s), m_folder->path()});
    // Killed only once data has been written; earlier there would be nothing that could be left
    // behind.
    QTRY_VERIFY_WITH_TIMEOUT(holdsFileWithData(program.processId(), m_folder->path()), 10000);
    ::kill(pid_t(program.processId()), SIGKILL); // no handler runs: the file has to be nameless
    // finish cannot be used here: it wants a normal exit, and a killed process counts as crashed.
    QTRY_COMPARE_WITH_TIMEOUT(program.state(), QProcess::NotRunning, 5000);
    QVERIFY2(folderEntries(m_folder->path()).isEmpty(), "no part file is left");
}

void TestCli::helpAndVersionAnswer()
{
    QProcess help;
    // The real program is asked here, not the test's build, as neither answer needs a server.
    start(help, {u"--help"_s}, QStringLiteral(CLI));
    QVERIFY(finish(help));
    QCOMPARE(help.exitCode(), 0);
    const QString text = QString::fromUtf8(help.readAllStandardOutput());
    for (const QString &option :
         {u"--only-current-page"_s, u"--no-overwrite"_s, u"--details"_s, u"--no-videos"_s,
          u"--cookies"_s, u"--cookies-from-browser"_s, u"--cookies-from-firefox"_s, u"--verbose"_s})
        QVERIFY2(text.contains(option), qPrintable(text));
    // Every kind of address the program takes, by an example of it.
    for (const Shutterhoard::GalleryKindRule &rule : Shutterhoard::galleryKindRules()) {
        // The help has to show the example and the text of each kind in the table, so a kind added
        // there without its line in the help fails this test.
        if (rule.kind != Shutterhoard::GalleryKind::Other)
            QVERIFY2(text.contains(rule.example.toString() + u"  ("_s + rule.help.toString()),
                     qPrintable(rule.example.toString()));
    }
    QProcess version;
    start(version, {u"--version"_s}, QStringLiteral(CLI));
    QVERIFY(finish(version));
    QCOMPARE(version.exitCode(), 0);
    QVERIFY(version.readAllStandardOutput().startsWith("shutterhoard-cli "));
}

void TestCli::transferLineShowsRealSizes_data()
{
    QTest::addColumn<qint64>("received");
    QTest::addColumn<qint64>("expected");
    QTest::addColumn<int>("transfers");
    QTest::addColumn<qint64>("speed");
    QTest::addColumn<qint64>("count"); // the photos the job saves; -1 unknown, 5 ended of them
    QTest::addColumn<QString>("line");
    // The sizes of 3 and 5 GiB do not fit 32 bits, so a count cut down to an int on its way would
    // show in the line.
    constexpr qint64 GiB = qint64(1) << 30;
    QTest::newRow("small photo") << qint64(300 * 1024) << qint64(600 * 1024) << 1
                                 << qint64(300 * 1024) << qint64(-1)
                                 << u"300.0 kB of 600.0 kB, 300.0 kB/s"_s;
    // A fifth of 3 GiB in four seconds would be GiB * 3 / 20 each second, which is 1024 * 3 / 20 =
    // 153.6 MB: the units go by 1024.
    QTest::newRow("3 GiB photo, half way") << 3 * GiB / 2 << 3 * GiB << 1 << GiB * 3 / 20
                                           << qint64(-1) << u"1.5 GB of 3.0 GB, 153.6 MB/s"_s;
    QTest::newRow("3 GiB photo, whole") << 3 * GiB << 3 * GiB << 1 << GiB * 3 / 20 << qint64(-1)
                                        << u"3.0 GB of 3.0 GB, 153.6 MB/s"_s;
    // With -1 for the total, the "of" and the size after it are left out.
    QTest::newRow("unknown total")
        << 5 * GiB << qint64(-1) << 1 << 5 * GiB << qint64(-1) << u"5.0 GB, 5.0 GB/s"_s;
    // The number of photos leads the line once there is more than one. 1200 kB is 1.17 MB and
    // shows as 1.2, 2400 kB is 2.34 MB and shows as 2.3.
    QTest::newRow("four photos in flight")
        << qint64(1200 * 1024) << qint64(2400 * 1024) << 4 << qint64(2400 * 1024) << qint64(-1)
        << u"4 photos, 1.2 MB of 2.3 MB, 2.3 MB/s"_s;
}

void TestCli::transferLineShowsRealSizes()
{
    QFETCH(qint64, received);
    QFETCH(qint64, expected);
    QFETCH(int, transfers);
    QFETCH(qint64, speed);
    QFETCH(qint64, count);
    QFETCH(QString, line);
    // Called directly, without a process, as such sizes could not be served in a test. The 5 for
    // the photos ended appears in no line, since count is -1 in every row.
    QCOMPARE(Shutterhoard::transferLine(received, expected, transfers, speed, 5, count), line);
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc file has to be included
// because the class with Q_OBJECT stands in a source file and not in a header.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_Cli.moc"
