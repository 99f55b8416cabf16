#include "GalleryIdentity.h"
#include "GalleryKinds.h"

#include <QFile>
#include <QTest>

using namespace Shutterhoard;
using namespace Qt::StringLiterals;

// The kinds the program takes are those its manuals name: each row's example address (after the
// site's prefix, or the photo host's) stands in README's table and in both manual pages'
// GALLERY ADDRESSES, and is of that row's kind.
class TestKindsDocumented : public QObject
{
    Q_OBJECT

private slots:
    void everyKindIsDocumented_data();
    void everyKindIsDocumented();
};

void TestKindsDocumented::everyKindIsDocumented_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("section");
    QTest::newRow("README") << u"../../README.md"_s << u"## Using it"_s;
    QTest::newRow("shutterhoard.1") << u"../../man/shutterhoard.1"_s << u".SH GALLERY ADDRESSES"_s;
    QTest::newRow("shutterhoard-cli.1")
        << u"../../man/shutterhoard-cli.1"_s << u".SH GALLERY ADDRESSES"_s;
}

void TestKindsDocumented::everyKindIsDocumented()
{
    QFETCH(QString, document);
    QFETCH(QString, section);
    QFile file(QFINDTESTDATA(document));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(document));
    const QString text = QString::fromUtf8(file.readAll());
    const qsizetype start = text.indexOf(section);
    QVERIFY(start >= 0);
    const QString part = text.mid(start);
    const QString prefix = u"https://www.flickr.com/"_s;
    const QString photoHost = u"https://live.staticflickr.com/"_s;
    for (const GalleryKindRule &rule : galleryKindRules()) {
        if (rule.kind == GalleryKind::Other)
            continue;
        const QString example = (rule.onPhotoHost ? photoHost : prefix) + rule.example.toString();
        QVERIFY2(part.contains(example), qPrintable(example));
        QCOMPARE(identifyGallery(example, prefix, photoHost).kind, rule.kind);
    }
}

QTEST_APPLESS_MAIN(TestKindsDocumented)
#include "tst_KindsDocumented.moc"
