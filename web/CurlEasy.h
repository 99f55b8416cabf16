#pragma once

#include "AnswerHead.h"
#include "TransferOptions.h"

#include <QDateTime>
#include <QUrl>

#include <curl/curl.h>

#include <optional>

namespace Shutterhoard {

// What a request's easy handle is set up with besides its address.
struct EasySetup
{
    const TransferOptions &options;
    const ServiceOptions &service; // the authorities to trust; the stall time limits a connection
    char *errorBuffer;             // CURL_ERROR_SIZE bytes for libcurl's words on a failure
    curl_write_callback onHeader;
    curl_write_callback onBody;
    void *receiver;            // given to both callbacks
    bool waitToShare;          // the host multiplexes: wait for its connection rather than open one
    const QByteArray &cookies; // the Cookie header; empty: none
};

// False when an option every request needs is refused.
bool configureEasy(CURL *easy, const QUrl &url, const EasySetup &setup);

// The time the host gives for the file (its answer's head), when a photo can have it: not
// before 1995 as written, nor ahead of the clock by more than a few minutes; invalid otherwise.
QDateTime hostFileTime(CURL *easy, const AnswerHead &head);

// Retry-After in seconds: libcurl's reading of it where it gives one, else the header's own.
std::optional<qint64> retryAfter(CURL *easy, const AnswerHead &head);

// Whether an address is transferred at all: http or https, with a host.
bool isTransferableUrl(const QUrl &url);

} // namespace Shutterhoard
