#include "PendingTransfer.h"

#include "PartFile.h"
#include "PhotoAcceptance.h"

#include <QScopedValueRollback>

#include <curl/curl.h>

// What libcurl hands a transfer: its answers' heads and bodies.
namespace Shutterhoard {

namespace {

constexpr qint64 MaxDiscardedBytes = 1024 * 1024;
// Bytes for a body handler wait at most this many until it takes them: libcurl may read many
// megabytes in one step, which would be held twice, as bytes here and as the handler's own. A
// compressed body is never paused, since libcurl would hold all it decodes of a piece meanwhile
// (a piece of a bomb decodes to many megabytes): its handler takes what waits at once instead.
// The room of what waited stays beside a page's own bytes to its end: one receive buffer's worth.
constexpr qint64 MaxPendingBytes = 256 * 1024;

} // namespace

// libcurl's callbacks only record and store; every report is made from onStep, outside
// libcurl, so a handler may start, cancel or drop transfers.
size_t PendingTransfer::onHeader(char *data, size_t size, size_t count, void *transfer)
{
    auto *self = static_cast<PendingTransfer *>(transfer);
    if (self->m_finishing)
        return 0;
    Answer &answer = self->m_answer;
    const QByteArray line = QByteArray(data, qsizetype(size * count)).trimmed();
    self->m_watchdog.dataArrived();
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
    } else if (answer.inHead) {
        readHeadLine(answer.head, line);
    }
    return size * count;
}

size_t PendingTransfer::onBody(char *data, size_t size, size_t count, void *transfer)
{
    auto *self = static_cast<PendingTransfer *>(transfer);
    if (self->m_finishing)
        return 0;
    const QScopedValueRollback inCallback(self->m_inCallback, true);
    const auto bytes = qint64(size * count);
    self->m_watchdog.dataArrived();
    if (!self->m_answer.accepted) {
        // The body of a refused or redirected answer is never stored.
        self->m_discarded += bytes;
        return self->m_discarded > MaxDiscardedBytes ? 0 : size_t(bytes);
    }
    if (!self->m_file && !self->m_pending.isEmpty() &&
        self->m_pending.size() + bytes > MaxPendingBytes) {
        if (!self->m_answer.head.encoded) {
            self->m_paused = true; // the bytes come again once the handler took what waits
            return CURL_WRITEFUNC_PAUSE;
        }
        self->deliverPending();
        if (self->m_finishing)
            return 0;
    }
    self->m_received += bytes;
    if (self->m_options.maxBytes >= 0 && self->m_received > self->m_options.maxBytes) {
        self->finish(TransferEnd::TooLarge);
        return 0;
    }
    if (self->m_options.wholeFile != WholeFile::Any)
        self->checkPhotoStart(data, bytes);
    if (self->m_finishing)
        return 0;
    return self->store(data, bytes) ? size_t(bytes) : 0;
}

// The body handler is called from onStep, outside libcurl, so it may take its time; only a
// compressed body's is called from the callback, once a megabyte waits.
bool PendingTransfer::store(const char *data, qint64 bytes)
{
    if (!m_file) {
        m_pending.append(data, bytes);
        return true;
    }
    if (m_file->write(data, bytes))
        return true;
    finish(TransferEnd::WriteFailed, m_file->errorString());
    return false;
}

void PendingTransfer::deliverPending()
{
    if (m_pending.isEmpty() || m_finishing)
        return;
    const bool taken = !m_onBody || m_onBody(m_pending);
    m_pending.resize(0); // its room serves the next piece: no allocation a step
    if (!taken)
        finish(TransferEnd::Cancelled, QStringLiteral("its reader stopped"));
}

void PendingTransfer::checkPhotoStart(const char *data, qint64 bytes)
{
    if (m_photoStart.size() >= ImageSignatureBytes)
        return;
    m_photoStart.append(data, qMin(bytes, ImageSignatureBytes - m_photoStart.size()));
    if (m_photoStart.size() == ImageSignatureBytes &&
        !isWholeFileStart(m_photoStart, m_options.wholeFile))
        finish(TransferEnd::NotAPhoto, m_options.wholeFile == WholeFile::Video
                                           ? QStringLiteral("no video file")
                                           : QStringLiteral("no image file"));
}

} // namespace Shutterhoard
