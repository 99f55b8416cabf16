#include "CurlTransfer.h"

#include "CurlSession.h"
#include "PartFile.h"
#include "WebLog.h"

#include <QDateTime>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace Shutterhoard {

namespace {

// The time the host gives for the file, when a photo can have it: not before 1995, nor more
// than a day ahead; invalid otherwise.
QDateTime hostFileTime(CURL *easy)
{
    curl_off_t seconds = -1;
    if (curl_easy_getinfo(easy, CURLINFO_FILETIME_T, &seconds) != CURLE_OK || seconds < 0)
        return {};
    const QDateTime time = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
    const QDateTime earliest(QDate(1995, 1, 1), QTime(0, 0), Qt::UTC);
    if (time < earliest || time > QDateTime::currentDateTimeUtc().addDays(1)) {
        qCDebug(webLog).noquote() << "the host's time for the file is not used:"
                                  << time.toString(Qt::ISODate);
        return {};
    }
    return time;
}

constexpr long ReceiveBufferSize = 256 * 1024;
constexpr qint64 MaxDiscardedBytes = 1024 * 1024;
// Data arrives in many small pieces; reporting each one would repaint the window for each.
constexpr qint64 DataNoticeIntervalMs = 20;
constexpr int MaxRedirects = 20;

bool isSuccessStatus(long status)
{
    return status >= 200 && status <= 299;
}

// The answers that name another address for the same resource. They are followed here, one
// request per address, so each is reported before anything of the new address is stored.
bool isFollowedRedirect(long status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The value of a header line "Name: value", or nothing when the line is another header.
std::optional<QByteArray> headerValue(const QByteArray &line, QByteArrayView name)
{
    if (line.size() <= name.size() || line[name.size()] != ':' ||
        QByteArrayView(line).first(name.size()).compare(name, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    return line.mid(name.size() + 1).trimmed();
}

// Retry-After as a number of seconds or as an HTTP date.
std::optional<qint64> retryAfterSeconds(const QByteArray &value)
{
    bool number = false;
    const qint64 seconds = value.toLongLong(&number);
    if (number)
        return seconds >= 0 ? std::optional<qint64>(seconds) : std::nullopt;
    QString date = QString::fromLatin1(value);
    if (date.endsWith(u" GMT"))
        date.replace(date.size() - 3, 3, QStringLiteral("+0000")); // HTTP's form of the zone
    const QDateTime when = QDateTime::fromString(date, Qt::RFC2822Date);
    if (!when.isValid())
        return std::nullopt;
    return qMax<qint64>(0, QDateTime::currentDateTimeUtc().secsTo(when));
}

constexpr qsizetype SignatureBytes = 12;

// The first bytes of the image files a photo may be: JPEG, PNG, GIF or WebP.
bool isImageStart(QByteArrayView start)
{
    return start.startsWith("\xFF\xD8\xFF") || start.startsWith("\x89PNG\r\n\x1A\n") ||
           start.startsWith("GIF87a") || start.startsWith("GIF89a") ||
           (start.startsWith("RIFF") && start.size() >= 12 && start.sliced(8, 4) == "WEBP");
}

std::optional<qint64> contentLength(const QByteArray &value)
{
    bool number = false;
    const qint64 length = value.toLongLong(&number);
    const bool digits = !value.isEmpty() && std::all_of(value.begin(), value.end(), [](char c) {
        return c >= '0' && c <= '9';
    });
    return number && digits ? std::optional<qint64>(length) : std::nullopt;
}

TransferEnd endOf(PartFile::Problem problem)
{
    switch (problem) {
    case PartFile::Problem::NameRefused:
        return TransferEnd::NameRefused;
    case PartFile::Problem::RenameFailed:
        return TransferEnd::CommitFailed;
    case PartFile::Problem::None:
    case PartFile::Problem::WriteFailed:
        break;
    }
    return TransferEnd::WriteFailed;
}

} // namespace

bool isTransferableUrl(const QUrl &url)
{
    const QString scheme = url.scheme();
    const bool web = scheme.compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 ||
                     scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    return web && url.isValid() && !url.host().isEmpty();
}

TransferResult partFileResult(const PartFile &part)
{
    return TransferResult{endOf(part.problem()), 0, part.errorString(), std::nullopt,
                          part.folderRefused()};
}

CurlTransfer::CurlTransfer(CurlSession &session, PartFile &part, const ProgressHandler &onProgress,
                           const TransferOptions &options, std::chrono::milliseconds stallTimeout,
                           const QByteArray &authorityFile)
    : m_session(session)
    , m_part(part)
    , m_onProgress(onProgress)
    , m_options(options)
    , m_stallTimeout(stallTimeout)
    , m_authorityFile(authorityFile)
{}

CurlTransfer::~CurlTransfer() = default;

TransferResult CurlTransfer::run(const QUrl &url)
{
    m_sinceLastData.start();
    notify(TransferStage::Starting);
    QUrl address = url;
    for (int redirects = 0; m_state != State::Finished; ++redirects) {
        fetch(address);
        if (m_state != State::AnswerEnded || m_redirectTarget.isEmpty())
            break;
        if (redirects == MaxRedirects)
            return result(TransferEnd::TooManyRedirects);
        address = std::exchange(m_redirectTarget, QUrl());
    }
    if (m_state == State::Finished)
        return result(m_end, m_detail);
    if (m_curlResult != CURLE_OK)
        return result(
            TransferEnd::NetworkError,
            QString::fromUtf8(m_errorText[0] ? m_errorText : curl_easy_strerror(m_curlResult)));
    if (!isSuccessStatus(m_status))
        return result(TransferEnd::Refused);
    if (m_options.photo) {
        if (const std::optional<QString> problem = photoBodyProblem())
            return result(TransferEnd::NotAPhoto, *problem);
    }
    notify(TransferStage::Receiving); // the closing report
    if (m_state == State::Finished)
        return result(m_end, m_detail);
    if (m_options.keepFileTime)
        m_part.setModificationTime(hostFileTime(m_easy.get()));
    if (!m_part.commit(m_options.flush))
        return result(endOf(m_part.problem()), m_part.errorString());
    return result(TransferEnd::Completed);
}

TransferResult CurlTransfer::result(TransferEnd end, const QString &detail) const
{
    TransferResult result{end, m_status, detail, std::nullopt, false};
    if (end == TransferEnd::Refused)
        result.retryAfterSeconds = m_answer.retryAfterSeconds;
    if (end == TransferEnd::WriteFailed)
        result.folderRefused = m_part.folderRefused();
    return result;
}

// Runs one request until its answer has ended, or it was cancelled or failed.
void CurlTransfer::fetch(const QUrl &url)
{
    m_state = State::Requesting;
    m_easy.reset(curl_easy_init());
    m_errorText[0] = 0;
    // Which step of the set-up failed is the reason a report needs.
    QString problem;
    if (!m_easy)
        problem = QStringLiteral("cannot make a transfer");
    else if (!configure(url))
        problem = QStringLiteral("cannot set the request's options");
    else if (const QString refused = m_session.add(m_easy.get()); !refused.isEmpty())
        problem = QStringLiteral("cannot start the transfer: ") + refused;
    if (!problem.isEmpty()) {
        finish(State::Finished, TransferEnd::NetworkError, problem);
        return;
    }
    m_status = 0;
    m_answer = Answer{};
    m_discarded = 0;
    m_sinceRequest.start();

    QEventLoop loop;
    m_loop = &loop;
    QTimer ticker;
    ticker.setInterval(DownloadService::TickInterval);
    QObject::connect(&ticker, &QTimer::timeout, &loop, [this] { onTick(); });
    QObject::connect(&m_session, &CurlSession::stepped, &loop, [this] { onStep(); });
    ticker.start();
    loop.exec();
    m_loop = nullptr;
    if (m_state == State::Requesting) // the loop was left without an end: the program quits
        finish(State::Finished, TransferEnd::Cancelled, QStringLiteral("the program quits"));
    m_session.remove(m_easy.get());
    qCDebug(webLog).noquote() << "request" << loggedAddress(url, m_options.privateQuery) << ": HTTP"
                              << m_status << "," << m_received << "bytes,"
                              << m_sinceRequest.elapsed() << "ms"
                              << (m_state == State::Finished ? describe(result(m_end, m_detail))
                                                             : QString());
}

bool CurlTransfer::configure(const QUrl &url)
{
    CURL *easy = m_easy.get();
    const QByteArray address = url.toEncoded();
    bool ok = curl_easy_setopt(easy, CURLOPT_URL, address.constData()) == CURLE_OK;
    ok &= curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK;
    ok &= curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, m_errorText) == CURLE_OK;
    curl_easy_setopt(easy, CURLOPT_USERAGENT, DownloadService::userAgent().constData());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, ReceiveBufferSize);
    // A photo is asked for as it is stored: a decoded body would have no bound.
    if (!m_options.photo)
        curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &CurlTransfer::onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &CurlTransfer::onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    if (!m_authorityFile.isEmpty())
        curl_easy_setopt(easy, CURLOPT_CAINFO, m_authorityFile.constData());
    if (m_options.keepFileTime)
        curl_easy_setopt(easy, CURLOPT_FILETIME, 1L);
    return ok;
}

// libcurl's callbacks only record and store; every report is made from onStep, outside
// libcurl, so a handler may run the event loop.
size_t CurlTransfer::onHeader(char *data, size_t size, size_t count, void *transfer)
{
    auto *self = static_cast<CurlTransfer *>(transfer);
    Answer &answer = self->m_answer;
    const QByteArray line = QByteArray(data, qsizetype(size * count)).trimmed();
    self->m_sinceLastData.restart();
    if (line.startsWith("HTTP/")) {
        answer = Answer{};
        answer.inHead = true;
    } else if (line.isEmpty() && answer.inHead) { // not the end of a chunked trailer
        answer.inHead = false;
        long status = 0;
        curl_easy_getinfo(self->m_easy.get(), CURLINFO_RESPONSE_CODE, &status);
        if (status >= 200) { // interim answers (100 Continue) are not the answer
            self->m_status = status;
            answer.accepted = isSuccessStatus(status);
            answer.headEnded = true;
        }
    } else if (const auto encoding = headerValue(line, "Content-Encoding")) {
        answer.encoded = encoding->compare("identity", Qt::CaseInsensitive) != 0;
    } else if (const auto retryAfter = headerValue(line, "Retry-After")) {
        answer.retryAfterSeconds = retryAfterSeconds(*retryAfter);
    } else if (const auto value = headerValue(line, "Content-Length")) {
        const std::optional<qint64> length = contentLength(*value);
        answer.lengthBroken |= !length || (answer.length && *answer.length != *length);
        answer.length = length;
    }
    return size * count;
}

size_t CurlTransfer::onBody(char *data, size_t size, size_t count, void *transfer)
{
    auto *self = static_cast<CurlTransfer *>(transfer);
    const auto bytes = qint64(size * count);
    self->m_sinceLastData.restart();
    if (!self->m_answer.accepted) {
        // The body of a refused or redirected answer is never stored.
        self->m_discarded += bytes;
        return self->m_discarded > MaxDiscardedBytes ? 0 : size_t(bytes);
    }
    self->m_received += bytes;
    if (self->m_options.maxBytes >= 0 && self->m_received > self->m_options.maxBytes) {
        self->finish(State::Finished, TransferEnd::TooLarge);
        return 0;
    }
    if (self->m_options.photo)
        self->checkPhotoStart(data, bytes);
    if (self->m_state == State::Finished)
        return 0;
    if (!self->m_part.write(data, bytes)) {
        self->finish(State::Finished, TransferEnd::WriteFailed, self->m_part.errorString());
        return 0;
    }
    return size_t(bytes);
}

void CurlTransfer::onStep()
{
    if (m_answer.headEnded) {
        m_answer.headEnded = false;
        onAnswer();
    }
    if (m_answer.accepted && m_received != m_reported &&
        m_sinceLastNotice.hasExpired(DataNoticeIntervalMs))
        notify(TransferStage::Receiving);
    // An answer that has already ended leaves its connection open for the next request,
    // even when it is refused now (a cancelled redirect).
    if (const std::optional<CURLcode> curlResult = m_session.takeResult(m_easy.get())) {
        m_curlResult = *curlResult;
        finish(State::AnswerEnded);
    } else if (!m_session.failure().isEmpty()) {
        finish(State::Finished, TransferEnd::NetworkError, m_session.failure());
    }
}

void CurlTransfer::onAnswer()
{
    if (m_answer.accepted) {
        curl_off_t length = -1;
        curl_easy_getinfo(m_easy.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        m_total = m_answer.encoded ? -1 : qint64(length);
        m_sincePaceMark.start();
        m_paceMark = m_received;
        if (m_options.photo)
            checkPhotoAnswer();
        notify(TransferStage::Receiving);
        return;
    }
    const char *location = nullptr;
    if (isFollowedRedirect(m_status))
        curl_easy_getinfo(m_easy.get(), CURLINFO_REDIRECT_URL, &location);
    if (!location)
        return; // refused: its body is read and dropped, up to a bound, to keep the connection
    const QUrl target = QUrl::fromEncoded(location);
    qCDebug(webLog).noquote() << "redirect" << m_status << "to"
                              << loggedAddress(target, m_options.privateQuery);
    notify(TransferStage::Redirecting);
    if (m_state == State::Finished)
        return;
    if (!isTransferableUrl(target))
        finish(State::Finished, TransferEnd::SchemeRefused, target.scheme());
    else
        m_redirectTarget = target; // its own body is read first, to keep the connection
}

void CurlTransfer::onTick()
{
    const qint64 stallMs = m_stallTimeout.count();
    if (m_sinceLastData.hasExpired(stallMs)) {
        finish(State::Finished, TransferEnd::Stalled);
    } else if (m_status == 0 && m_sinceRequest.hasExpired(stallMs)) {
        // Bytes that keep coming do not make a head that never ends an answer.
        finish(State::Finished, TransferEnd::TooSlow, QStringLiteral("the head did not end"));
    } else if (m_options.photo && m_answer.accepted && m_sincePaceMark.hasExpired(2 * stallMs)) {
        const qint64 least = DownloadService::MinPhotoBytesPerSecond * 2 * stallMs / 1000;
        if (m_received - m_paceMark < least) {
            finish(State::Finished, TransferEnd::TooSlow, QStringLiteral("the body crawls"));
            return;
        }
        m_sincePaceMark.start();
        m_paceMark = m_received;
        notify(m_lastStage);
    } else {
        notify(m_lastStage);
    }
}

// Only a whole photo file is a photo: not a partial or an empty answer, not a compressed one.
void CurlTransfer::checkPhotoAnswer()
{
    if (m_status != 200)
        finish(State::Finished, TransferEnd::NotAPhoto, QStringLiteral("status %1").arg(m_status));
    else if (m_answer.encoded)
        finish(State::Finished, TransferEnd::NotAPhoto, QStringLiteral("compressed"));
    else if (m_answer.lengthBroken)
        finish(State::Finished, TransferEnd::NotAPhoto, QStringLiteral("broken length"));
    else if (m_answer.length == 0)
        finish(State::Finished, TransferEnd::NotAPhoto, QStringLiteral("empty"));
}

void CurlTransfer::checkPhotoStart(const char *data, qint64 bytes)
{
    if (m_photoStart.size() >= SignatureBytes)
        return;
    m_photoStart.append(data, qMin(bytes, SignatureBytes - m_photoStart.size()));
    if (m_photoStart.size() == SignatureBytes && !isImageStart(m_photoStart))
        finish(State::Finished, TransferEnd::NotAPhoto, QStringLiteral("no image file"));
}

std::optional<QString> CurlTransfer::photoBodyProblem() const
{
    if (m_received == 0)
        return QStringLiteral("empty");
    if (!isImageStart(m_photoStart))
        return QStringLiteral("no image file");
    if (m_answer.length && *m_answer.length != m_received)
        return QStringLiteral("length differs");
    return std::nullopt;
}

// Also called once the last answer has ended, for the closing report; a cancel then still
// turns the transfer into a failure.
void CurlTransfer::notify(TransferStage stage)
{
    if (m_state == State::Finished)
        return;
    m_lastStage = stage == TransferStage::Starting ? TransferStage::Receiving : stage;
    m_reported = m_received;
    m_sinceLastNotice.start();
    bool cancel = false;
    if (m_onProgress)
        m_onProgress(DownloadProgress{m_received, m_total, stage}, cancel);
    if (cancel)
        finish(State::Finished, stage == TransferStage::Redirecting
                                    ? TransferEnd::Redirected
                                    : TransferEnd::Cancelled);
}

void CurlTransfer::finish(State state, TransferEnd end, const QString &detail)
{
    if (m_state == State::Finished)
        return;
    m_state = state;
    m_end = end;
    m_detail = detail;
    if (m_loop)
        m_loop->quit();
}

} // namespace Shutterhoard
