// A sidecar already beside a photo's name, merged by shutterhoard-cli run by the sidecar's owner
// or by another user: what was made of the file (its mode, its owner) stays, and one the run may
// not keep so is left as it was.
#include "FakeApi.h"
#include "PhotoHost.h"
#include "TestFiles.h"
#include "TestHttpServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace Shutterhoard::Testing;
using namespace Qt::StringLiterals;

namespace {

const QString Key = u"00112233445566778899aabbccddeeff"_s;
const SitePhoto Photo{u"51234567890"_s, u"0a1b2c3d4e"_s, u"l"_s};
const QString Sidecar = u"51234567890_0a1b2c3d4e.jpg.xmp"_s;
constexpr uint Nobody = 65534;

// A photo manager's sidecar: a rating of the user's beside the site's details.
const QByteArray UsersSidecar =
    "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
    "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description rdf:about='' "
    "xmlns:xmp='http://ns.adobe.com/xap/1.0/' xmp:Rating='4'/></rdf:RDF></x:xmpmeta>\n";

// The sidecar as ExifTool reads it; empty when it refuses it.
QJsonObject exifToolTags(const QString &exifTool, const QString &path)
{
    QProcess reading;
    reading.start(exifTool, {u"-j"_s, u"-G1"_s, u"-XMP:all"_s, path});
    if (!reading.waitForFinished() || reading.exitCode() != 0)
        return {};
    return QJsonDocument::fromJson(reading.readAllStandardOutput()).array().first().toObject();
}

struct Status
{
    uint owner = 0;
    uint group = 0;
    uint permissions = 0;
};

Status statusOf(const QString &path)
{
    struct stat status = {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return {};
    return {status.st_uid, status.st_gid, uint(status.st_mode & 07777)};
}

} // namespace

class TestSidecarKeeping : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void sidecarKeptAsMade_data();
    void sidecarKeptAsMade();
    void readOnlyPhotoKept();

private:
    // Runs the program over the member's stream into the folder, as nobody with setpriv when
    // asked; false when it did not end.
    bool run(QProcess &program, const QStringList &options, const QString &setpriv = {});
    TestHttpServer m_server;
    std::unique_ptr<FakeApi> m_api;
    std::unique_ptr<QTemporaryDir> m_folder;
};

void TestSidecarKeeping::initTestCase()
{
    QVERIFY(m_server.listen());
}

void TestSidecarKeeping::init()
{
    m_server.clearRoutes();
    m_server.clearRequests();
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    // A member's stream of one photo, the API listing it with its details.
    m_api = std::make_unique<FakeApi>(m_server, m_server.url(), Key);
    m_api->setListing(u"flickr.people.getPhotos"_s, QString::fromLatin1(FakeApi::Nsid), {Photo});
    servePhotoHost(m_server);
    serveSizes(m_server, Photo, listedKeys(Photo));
    const QString host = m_server.url().mid(int(qstrlen("http:")));
    m_server.servePage("/photos/someone/",
                       albumPage(host, m_server.url(u"/photos/someone"_s), {Photo}, 1, Key));
}

void TestSidecarKeeping::sidecarKeptAsMade_data()
{
    QTest::addColumn<uint>("permissions");
    QTest::addColumn<bool>("othersFile"); // the sidecar is nobody's, not the test's user's
    QTest::addColumn<bool>("runByOther"); // the program runs as nobody over the user's sidecar
    QTest::addColumn<bool>("merged");     // else left as it was, with its line

    QTest::newRow("read-only: kept") << 0444u << false << false << false;
    QTest::newRow("its mode kept") << 0640u << false << false << true;
    QTest::newRow("another's, merged by one who may give it its owner")
        << 0664u << true << false << true;
    QTest::newRow("another's, writable by all, merged by one who may not: kept")
        << 0666u << false << true << false;
    QTest::newRow("another's, not writable by the run: kept") << 0644u << false << true << false;
}

void TestSidecarKeeping::sidecarKeptAsMade()
{
    QFETCH(uint, permissions);
    QFETCH(bool, othersFile);
    QFETCH(bool, runByOther);
    QFETCH(bool, merged);
    const QString setpriv = QStandardPaths::findExecutable(u"setpriv"_s);
    if ((othersFile || runByOther) && (::geteuid() != 0 || setpriv.isEmpty()))
        QSKIP("another user's files are made as root, with setpriv (util-linux)");
    const QString exifTool = QStandardPaths::findExecutable(u"exiftool"_s);
    if (exifTool.isEmpty())
        QSKIP("ExifTool (libimage-exiftool-perl) is not installed to read the sidecar");
    const QString sidecar = m_folder->filePath(Sidecar);
    writeFile(sidecar, UsersSidecar);
    const QByteArray sidecarName = QFile::encodeName(sidecar);
    if (othersFile)
        QCOMPARE(::chown(sidecarName.constData(), Nobody, Nobody), 0);
    QCOMPARE(::chmod(sidecarName.constData(), permissions), 0);
    QCOMPARE(::chmod(QFile::encodeName(m_folder->path()).constData(), 0777), 0);
    const Status before = statusOf(sidecar);

    QProcess program;
    QVERIFY(run(program, {u"--details"_s}, runByOther ? setpriv : QString()));
    QCOMPARE(program.exitCode(), 0); // the photo is saved whatever becomes of its sidecar
    QVERIFY(QFile::exists(m_folder->filePath(u"51234567890_0a1b2c3d4e.jpg"_s)));
    const QStringList log = QString::fromUtf8(program.readAllStandardOutput()).split(u'\n');
    QCOMPARE(log.filter(u"details of photo"_s),
             merged ? QStringList()
                    : QStringList{u"Cannot update details of photo \"51234567890_0a1b2c3d4e\"."_s});
    const Status after = statusOf(sidecar);
    QCOMPARE(after.permissions, permissions);
    QCOMPARE(after.owner, before.owner);
    QCOMPARE(after.group, before.group);
    if (!merged) {
        QCOMPARE(fileBytes(sidecar), UsersSidecar);
        return;
    }
    const QJsonObject tags = exifToolTags(exifTool, sidecar);
    QCOMPARE(tags.value(u"XMP-dc:Title"_s).toString(), u"A photo \u00E9t\u00E9"_s);
    QCOMPARE(tags.value(u"XMP-xmp:Rating"_s).toInt(), 4);
}

// A photo made read-only is not replaced, not even by a run that could write it (root's), and
// its sidecar stays with it.
void TestSidecarKeeping::readOnlyPhotoKept()
{
    const QString photo = m_folder->filePath(u"51234567890_0a1b2c3d4e.jpg"_s);
    const QString sidecar = m_folder->filePath(Sidecar);
    writeFile(photo, "the user's own copy");
    writeFile(sidecar, UsersSidecar);
    QCOMPARE(::chmod(QFile::encodeName(photo).constData(), 0444), 0);

    QProcess program;
    QVERIFY(run(program, {u"--details"_s, u"--overwrite"_s}));
    QCOMPARE(program.exitCode(), 1);
    QCOMPARE(QString::fromUtf8(program.readAllStandardError()).trimmed(),
             u"Cannot overwrite file \"51234567890_0a1b2c3d4e.jpg\"."_s);
    QCOMPARE(fileBytes(photo), "the user's own copy");
    QCOMPARE(fileBytes(sidecar), UsersSidecar);
    QCOMPARE(statusOf(photo).permissions, 0444u);
}

bool TestSidecarKeeping::run(QProcess &program, const QStringList &options, const QString &setpriv)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"SHUTTERHOARD_TEST_SITE_PREFIX"_s, m_server.url(u"/"_s));
    program.setProcessEnvironment(environment);
    const QStringList arguments =
        options + QStringList{m_server.url(u"/photos/someone/"_s), m_folder->path()};
    if (setpriv.isEmpty())
        program.start(QStringLiteral(CLI_JOB), arguments);
    else
        program.start(setpriv, QStringList{u"--reuid=65534"_s, u"--regid=65534"_s,
                                           u"--clear-groups"_s, QStringLiteral(CLI_JOB)} +
                                   arguments);
    if (program.state() != QProcess::NotRunning) {
        QSignalSpy ended(&program, &QProcess::finished);
        ended.wait(120000); // a bound for a program that hangs, far beyond a loaded machine's run
    }
    return program.state() == QProcess::NotRunning && program.exitStatus() == QProcess::NormalExit;
}

QTEST_GUILESS_MAIN(TestSidecarKeeping)
#include "tst_SidecarKeeping.moc"
