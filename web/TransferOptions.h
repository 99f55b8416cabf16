#pragma once

#include "PartFile.h"
#include "TransferProgress.h"

#include <QByteArray>
#include <QStringList>

#include <QByteArrayView>
#include <QtGlobal>

#include <chrono>
#include <functional>

namespace Shutterhoard {

// Called on the calling thread; setting cancel to true ends the transfer as a failure.
using ProgressHandler = std::function<void(const DownloadProgress &progress, bool &cancel)>;

// Takes the next bytes of an accepted body, on the calling thread; false cancels the transfer.
// It is called outside libcurl, but for a compressed body's bytes, which it may be given inside
// libcurl's callback: it only takes them, and starts, cancels or drops no transfer.
using BodyHandler = std::function<bool(QByteArrayView bytes)>;

// The only file a transfer's answer may be to succeed, whole and answered with 200.
enum class WholeFile : quint8 {
    Any,   // no such check
    Image, // JPEG, PNG, GIF, WebP
    Video, // an ISO media file (MP4, QuickTime) or another known video container
};

// What one transfer asks of its answer.
struct TransferOptions
{
    qint64 maxBytes = -1; // a larger body fails the transfer; -1 is no limit
    FlushPolicy flush = FlushPolicy::WhenReplacing;
    // The body may come compressed and is stored decoded; otherwise it is asked for as stored,
    // so its length is the stored file's.
    bool acceptCompressed = true;
    WholeFile wholeFile = WholeFile::Any;
    // A body that keeps less than this pace over a stretch of twice the stall time fails; 0
    // asks for no pace.
    qint64 minBytesPerSecond = 0;
    // Keys the address carries: no log line and no reason shows them (the diagnostic log shows
    // the address without its query, and each key masked wherever else it stands).
    QStringList secrets = {};
    // The Cookie header of the request; a redirect to another host goes without it.
    QByteArray cookies = {};
    // The file takes the time the host gives for it (Last-Modified), when that is a plausible one.
    bool keepFileTime = false;
    // Redirects the progress handler lets through are followed this many times at most.
    int maxRedirects = 20;
};

// What every transfer of a download service shares; a transfer reads it where it is used.
struct ServiceOptions
{
    // An answer's head must arrive whole within it, and any stretch of it without data fails a
    // transfer; a connection that takes longer fails too.
    std::chrono::milliseconds stallTimeout{};
    // PEM file of the authorities servers are verified against; empty: the system's.
    QByteArray authorityFile = {};
};

} // namespace Shutterhoard
