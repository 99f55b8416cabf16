#include "CurlEasy.h"

#include "BuildSettings.h"
#include "WebLog.h"

namespace Shutterhoard {

namespace {

constexpr long ReceiveBufferSize = 256 * 1024;
constexpr int FirstFileYear = 1995;         // no photo of the site is older
constexpr qint64 ClockSkewSeconds = 5 * 60; // a host's clock a little ahead of ours

} // namespace

bool configureEasy(CURL *easy, const QUrl &url, const EasySetup &setup)
{
    const QByteArray address = url.toEncoded();
    bool ok = curl_easy_setopt(easy, CURLOPT_URL, address.constData()) == CURLE_OK;
    ok &= curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK;
    ok &= curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, setup.errorBuffer) == CURLE_OK;
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "Shutterhoard/" SHUTTERHOARD_VERSION);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, ReceiveBufferSize);
    if (setup.options.acceptCompressed)
        curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, setup.onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, setup.receiver);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, setup.onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, setup.receiver);
    if (!setup.service.authorityFile.isEmpty())
        curl_easy_setopt(easy, CURLOPT_CAINFO, setup.service.authorityFile.constData());
    // Several transfers to one host share its HTTP/2 connection instead of opening more; only
    // where it is known to offer one, since a waiting transfer sends nothing meanwhile.
    curl_easy_setopt(easy, CURLOPT_PIPEWAIT, setup.waitToShare ? 1L : 0L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(setup.service.stallTimeout.count()));
    if (setup.options.keepFileTime)
        curl_easy_setopt(easy, CURLOPT_FILETIME, 1L);
    if (!setup.cookies.isEmpty())
        ok &= curl_easy_setopt(easy, CURLOPT_COOKIE, setup.cookies.constData()) == CURLE_OK;
    return ok;
}

QDateTime hostFileTime(CURL *easy, const AnswerHead &head)
{
    if (head.lastModifiedYear && *head.lastModifiedYear < FirstFileYear)
        return {}; // "0001" would be read as 2001
    curl_off_t seconds = -1;
    if (curl_easy_getinfo(easy, CURLINFO_FILETIME_T, &seconds) != CURLE_OK || seconds < 0)
        return {};
    const QDateTime time = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
    const QDateTime earliest(QDate(FirstFileYear, 1, 1), QTime(0, 0), Qt::UTC);
    if (time < earliest || time > QDateTime::currentDateTimeUtc().addSecs(ClockSkewSeconds)) {
        qCDebug(webLog).noquote() << "the host's time for the file is not used:"
                                  << time.toString(Qt::ISODate);
        return {};
    }
    return time;
}

// Retry-After in seconds: libcurl's reading of it where it gives one, else the header's own.
std::optional<qint64> retryAfter(CURL *easy, const AnswerHead &head)
{
    curl_off_t seconds = 0;
    if (curl_easy_getinfo(easy, CURLINFO_RETRY_AFTER, &seconds) == CURLE_OK && seconds > 0)
        return qint64(seconds);
    return head.retryAfterSeconds;
}

bool isTransferableUrl(const QUrl &url)
{
    const QString scheme = url.scheme();
    const bool web = scheme.compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 ||
                     scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    return web && url.isValid() && !url.host().isEmpty();
}

} // namespace Shutterhoard
