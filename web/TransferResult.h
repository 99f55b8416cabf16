#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace Shutterhoard {

class PartFile;

// How a transfer ended.
enum class TransferEnd {
    Completed,        // the whole answer is in the target
    Refused,          // the answer's status is outside 200 to 299
    Redirected,       // a redirect that the progress handler refused
    Cancelled,        // by its owner (Stop, the job's end) or the progress handler
    NetworkError,     // libcurl ended it; detail holds its words
    Stalled,          // nothing arrived for the stall time
    TooLarge,         // the body went past the transfer's limit
    TooManyRedirects, // a chain of redirects longer than anyone needs
    SchemeRefused,    // not an http or https address, or a redirect to one
    NameRefused,      // the target's name does not fit the folder's file system
    WriteFailed,      // the part file could not be made or written; detail holds why
    CommitFailed,     // the complete file could not be renamed onto its target
    NotAPhoto,        // a photo answered with anything but a whole image file; detail: why
    TooSlow,          // a head that does not end, or a photo that crawls
};

struct TransferResult
{
    TransferEnd end = TransferEnd::Completed;
    long status = 0; // the last answer's HTTP status; 0 before any
    QString detail;
    std::optional<qint64> retryAfterSeconds; // a refused answer's Retry-After
    bool folderRefused = false; // WriteFailed because of the folder (gone, full, read-only...)
    QUrl address;               // of the last request: where followed redirects led
    QByteArray charset;         // what the last answer's Content-Type names

    bool ok() const { return end == TransferEnd::Completed; }
};

// One line for a diagnostic log: "completed", "refused (HTTP 404)", "network error: ...".
QString describe(const TransferResult &result);

// The end of a transfer whose part file failed, with the file's reason.
TransferResult partFileResult(const PartFile &part);

} // namespace Shutterhoard
