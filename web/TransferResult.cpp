/*
 * Turns the end of a transfer into one line of text, and a failed part file into a transfer
 * result. The line starts with the name of the end; status, detail and retry delay follow in that
 * order, each only when there is one. A part file's problem is first mapped to an end, then packed
 * with its error text.
 */
#include "TransferResult.h"

#include "PartFile.h"

namespace Shutterhoard {

namespace {

QString endName(TransferEnd end)
{
    // Without a default label, compilers that warn about unhandled enumerators can point out a new
    // end; a value without a case gives a null string.
    switch (end) {
    case TransferEnd::Completed:
        return QStringLiteral("completed");
    case TransferEnd::Refused:
        return QStringLiteral("refused");
    case TransferEnd::Redirected:
        return QStringLiteral("redirected");
    case TransferEnd::Cancelled:
        return QStringLiteral("cancelled");
    case TransferEnd::NetworkError:
        return QStringLiteral("network error");
    case TransferEnd::Stalled:
        return QStringLiteral("stalled");
    case TransferEnd::TooLarge:
        return QStringLiteral("too large");
    case TransferEnd::TooManyRedirects:
        return QStringLiteral("too many redirects");
    case TransferEnd::SchemeRefused:
        return QStringLiteral("scheme refused");
    case TransferEnd::NameRefused:
        return QStringLiteral("name refused");
    case TransferEnd::WriteFailed:
        return QStringLiteral("write failed");
    case TransferEnd::CommitFailed:
        return QStringLiteral("rename failed");
    case TransferEnd::NotAPhoto:
        return QStringLiteral("not a photo");
    case TransferEnd::TooSlow:
        return QStringLiteral("too slow");
    }
    return QString();
}

} // namespace

QString describe(const TransferResult &result)
{
    QString text = endName(result.end);
    // Refused with status 404, no detail and a delay of 30 gives "refused (HTTP 404), retry after
    // 30 s".
    if (result.status != 0)
        text += QStringLiteral(" (HTTP %1)").arg(result.status);
    if (!result.detail.isEmpty())
        text += QStringLiteral(": ") + result.detail;
    // Tests presence, not value: a delay of 0 is still printed.
    if (result.retryAfterSeconds)
        text += QStringLiteral(", retry after %1 s").arg(*result.retryAfterSeconds);
    return text;
}

namespace {

TransferEnd endOf(PartFile::Problem problem)
{
    switch (problem) {
    case PartFile::Problem::NameRefused:
        return TransferEnd::NameRefused;
    case PartFile::Problem::RenameFailed:
        return TransferEnd::CommitFailed;
    // None also ends as WriteFailed, so ask only about a part file that failed.
    case PartFile::Problem::None:
    case PartFile::Problem::WriteFailed:
        break;
    }
    return TransferEnd::WriteFailed;
}

} // namespace

TransferResult partFileResult(const PartFile &part)
{
    // Values go by position and must follow the field order of TransferResult.
    return TransferResult{endOf(part.problem()),
                          0,
                          part.errorString(),
                          std::nullopt,
                          part.folderRefused(),
                          QUrl(),
                          {}};
}

} // namespace Shutterhoard
