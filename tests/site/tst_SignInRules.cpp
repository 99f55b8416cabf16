/*
 * Feeds cookie files, request targets and page lines to the sign-in code and compares what comes
 * back with expected texts. Qt Test runs a slot once for each row its "_data" twin adds, and
 * QFETCH takes the row's values by column name, so the names in both must agree. The tests share
 * no state, and each passes or fails without the others.
 */
#include "SignIn.h"

#include <QBuffer>
#include <QTest>

using namespace Shutterhoard;
using namespace Qt::StringLiterals;

namespace {

// A fixed clock in seconds, so the rows never age: an expiry of 1700000000 lies before it and one
// of 1900000000 after it.
constexpr qint64 Now = 1800000000;

// A refused file gives the one text "(unread)" and a file without cookies an empty list, so a row
// can tell the two apart.
QStringList namesRead(const QByteArray &file)
{
    QBuffer buffer;
    buffer.setData(file);
    buffer.open(QIODevice::ReadOnly);
    const std::optional<QList<Cookie>> cookies = readCookiesFile(buffer, u"flickr.com"_s, Now);
    if (!cookies)
        return {u"(unread)"_s};
    QStringList names;
    for (const Cookie &cookie : *cookies)
        names.append(QString::fromLatin1(cookie.name + '=' + cookie.value));
    return names;
}

// The value is the same for each cookie, so a header such as "all=v; www=v" shows by its names
// alone which ones were chosen.
Cookie cookie(const QString &domain, bool subdomains, const QString &path, bool secure,
              const QByteArray &name)
{
    Cookie made;
    made.domain = domain;
    made.subdomains = subdomains;
    made.path = path;
    made.secure = secure;
    made.name = name;
    made.value = "v";
    return made;
}

} // namespace

// The browser's sign-in as outside input: which cookies are taken, where they go, what a page
// says of the visitor.
class TestSignInRules : public QObject
{
    Q_OBJECT

private slots:
    void cookiesFile_data();
    void cookiesFile();
    void hugeFileOfLongLines();
    void whereCookiesGo_data();
    void whereCookiesGo();
    void pageSignIn_data();
    void pageSignIn();
};

void TestSignInRules::cookiesFile_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("names");

    // A "#HttpOnly_" line is a cookie although it starts like a comment, an expiry of 0 is not
    // taken as long past, the "\r" stays out of the value, and %3D is not decoded.
    QTest::newRow("curl's file, comments and all")
        << QByteArray(
               "# Netscape HTTP Cookie File\n# a comment\n\n"
               ".flickr.com\tTRUE\t/\tTRUE\t0\tcookie_session\tabc123\n"
               "#HttpOnly_www.flickr.com\tFALSE\t/\tTRUE\t1900000000\tcookie_epass\tx%3Dy\r\n")
        << QStringList{u"cookie_session=abc123"_s, u"cookie_epass=x%3Dy"_s};
    // Ending in the text "flickr.com" is not enough: ".notflickr.com" lacks the dot before it,
    // while "api.flickr.com" is a true subdomain.
    QTest::newRow("other sites' cookies are never taken")
        << QByteArray(".example.com\tTRUE\t/\tFALSE\t0\tother\t1\n"
                      ".notflickr.com\tTRUE\t/\tFALSE\t0\tlookalike\t2\n"
                      "flickr.com.evil.example\tTRUE\t/\tFALSE\t0\tsuffix\t3\n"
                      "api.flickr.com\tFALSE\t/\tFALSE\t0\tapi\t4\n")
        << QStringList{u"api=4"_s};
    QTest::newRow("expired cookies are not taken")
        << QByteArray(".flickr.com\tTRUE\t/\tFALSE\t1700000000\told\t1\n"
                      ".flickr.com\tTRUE\t/\tFALSE\t1900000000\tnew\t2\n")
        << QStringList{u"new=2"_s};
    // Both numbers overflow 64 bits, and the sign decides: the positive one counts as far ahead,
    // the negative one as long past.
    QTest::newRow("an expiry beyond any number is no expiry")
        << QByteArray(".flickr.com\tTRUE\t/\tFALSE\t100000000000000000000\tfar\t1\n"
                      ".flickr.com\tTRUE\t/\tFALSE\t-100000000000000000000\tpast\t2\n")
        << QStringList{u"far=1"_s};
    // Each line but the last fails on one point: an expiry that is no number, six fields instead
    // of seven, a path without a leading "/", a ";" that would split the header, an empty name.
    QTest::newRow("lines that are no cookie")
        << QByteArray(".flickr.com\tTRUE\t/\tFALSE\tsoon\tbad_expiry\t1\n"
                      ".flickr.com\tTRUE\t/\tFALSE\t0\tshort\n"
                      ".flickr.com\tTRUE\tnopath\tFALSE\t0\tpath\t1\n"
                      ".flickr.com\tTRUE\t/\tFALSE\t0\tsplits\ta;b\n"
                      ".flickr.com\tTRUE\t/\tFALSE\t0\t\tnameless\n"
                      ".flickr.com\tTRUE\t/\tFALSE\t0\tgood\t1\n")
        << QStringList{u"good=1"_s};
    // The NUL is added as a character of its own, since a QByteArray made from a plain literal
    // ends at the first NUL.
    QTest::newRow("a NUL spoils only its line")
        << QByteArray(".flickr.com\tTRUE\t/\tFALSE\t0\tnul\ta") + '\0' +
               "b\n.flickr.com\tTRUE\t/\tFALSE\t0\tafter\t1\n"
        << QStringList{u"after=1"_s};
    QTest::newRow("empty") << QByteArray() << QStringList();
}

void TestSignInRules::cookiesFile()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, names);
    QCOMPARE(namesRead(file), names);
}

void TestSignInRules::hugeFileOfLongLines()
{
    // 64 MiB of lines of a megabyte each, and the one cookie after them.
    QByteArray file = (QByteArray(1024 * 1024 - 1, 'x') + '\n').repeated(64);
    file += ".flickr.com\tTRUE\t/\tFALSE\t0\tlast\t1\n";
    QCOMPARE(namesRead(file), QStringList{u"last=1"_s});
}

void TestSignInRules::whereCookiesGo_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("https");
    QTest::addColumn<QByteArray>("header");
    QTest::newRow("the site, over https")
        << u"www.flickr.com"_s << u"/photos/x/"_s << true << QByteArray("all=v; www=v; secure=v");
    QTest::newRow("the API's host")
        << u"api.flickr.com"_s << u"/services/rest"_s << true << QByteArray("all=v; secure=v");
    QTest::newRow("secure ones never over http")
        << u"www.flickr.com"_s << u"/photos/x/"_s << false << QByteArray("all=v; www=v");
    QTest::newRow("a path of its own") << u"www.flickr.com"_s << u"/account/x"_s << true
                                       << QByteArray("all=v; www=v; secure=v; account=v");
    // "/account" covers "/account/x" but not "/accounts": the match has to end where a part of the
    // path ends.
    QTest::newRow("a path is no prefix of a longer part")
        << u"www.flickr.com"_s << u"/accounts"_s << true << QByteArray("all=v; www=v; secure=v");
    // "staticflickr.com" ends in the cookies' domain as text, but no dot stands before it, so even
    // the cookies for subdomains stay away.
    QTest::newRow("the photo host gets none")
        << u"live.staticflickr.com"_s << u"/65535/1_a.jpg"_s << true << QByteArray();
}

void TestSignInRules::whereCookiesGo()
{
    QFETCH(QString, host);
    QFETCH(QString, path);
    QFETCH(bool, https);
    QFETCH(QByteArray, header);
    // "all" has no limit within the site, and the others add one each: a single host, https, a
    // path. The header keeps the order of this list.
    const QList<Cookie> cookies = {cookie(u"flickr.com"_s, true, u"/"_s, false, "all"),
                                   cookie(u"www.flickr.com"_s, false, u"/"_s, false, "www"),
                                   cookie(u"flickr.com"_s, true, u"/"_s, true, "secure"),
                                   cookie(u"flickr.com"_s, true, u"/account"_s, false, "account")};
    QCOMPARE(cookieHeader(cookies, host, path, https), header);
}

void TestSignInRules::pageSignIn_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("found");
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<QString>("csrf");
    QTest::newRow("signed in")
        << uR"(root.auth = {"signedIn":true,"csrf":"1701:abc&x=#y","user":{"nsid":"1@N00"}};)"_s
        << true << true << u"1701:abc&x=#y"_s;
    QTest::newRow("signed out") << uR"(root.auth = {"signedIn":false};)"_s << true << false
                                << QString();
    QTest::newRow("signed in without a csrf is not")
        << uR"(root.auth = {"signedIn":true};)"_s << true << false << QString();
    QTest::newRow("a csrf of 100 KiB is none")
        << uR"(root.auth = {"signedIn":true,"csrf":")"_s + QString(100 * 1024, u'c') + u"\"};"_s
        << true << false << QString();
    QTest::newRow("no word of it")
        << u"<p>root.auth is a word here</p>"_s << false << false << QString();
    // Keys without quotes are no JSON, so nothing is found, which differs from finding a visitor
    // who is signed out.
    QTest::newRow("no JSON") << u"root.auth = {signedIn: true};"_s << false << false << QString();
}

void TestSignInRules::pageSignIn()
{
    QFETCH(QString, line);
    QFETCH(bool, found);
    QFETCH(bool, signedIn);
    QFETCH(QString, csrf);
    const std::optional<PageSignIn> said = scanPageSignIn({u"<script>"_s, line, u"</script>"_s});
    QCOMPARE(said.has_value(), found);
    if (said) {
        QCOMPARE(said->signedIn, signedIn);
        QCOMPARE(said->csrf, csrf);
    }
}

QTEST_GUILESS_MAIN(TestSignInRules)
#include "tst_SignInRules.moc"
