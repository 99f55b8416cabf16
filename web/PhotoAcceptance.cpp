/*
 * Judges from an answer's head and first bytes whether a body is a whole image or video file.
 * PendingTransfer asks in three steps: photoHeadProblem once the head has ended, isWholeFileStart
 * once 12 bytes have come, and photoBodyProblem once the body is complete. A problem comes back as
 * a short reason and no value means accepted, so a wrong answer ends at the earliest step that can
 * tell.
 */
#include "PhotoAcceptance.h"

namespace Shutterhoard {

bool isImageStart(QByteArrayView start)
{
    return start.startsWith("\xFF\xD8\xFF") || start.startsWith("\x89PNG\r\n\x1A\n") ||
           start.startsWith("GIF87a") || start.startsWith("GIF89a") ||
           (start.startsWith("RIFF") && start.size() >= 12 && start.sliced(8, 4) == "WEBP");
}

bool isVideoStart(QByteArrayView start)
{
    if (start.trimmed().startsWith('<'))
        return false; // an error page may hold "free" or "skip" at byte 4 as well
    if (start.size() >= 8) {
        // The box or atom that opens an ISO media or QuickTime file, after its size.
        const QByteArrayView box = start.sliced(4, 4);
        for (const QByteArrayView opening : {"ftyp", "moov", "mdat", "wide", "free", "skip"}) {
            if (box == opening)
                return true;
        }
    }
    // The MPEG mark is given its length of 4: a view of the bare literal would end at its leading
    // zero byte, and any start begins with an empty view.
    return start.startsWith("\x1A\x45\xDF\xA3") ||
           start.startsWith(QByteArrayView("\x00\x00\x01\xBA", 4)) || start.startsWith("FLV\x01") ||
           start.startsWith("OggS") || start.startsWith("\x30\x26\xB2\x75\x8E\x66\xCF\x11") ||
           (start.startsWith("RIFF") && start.size() >= 12 && start.sliced(8, 4) == "AVI ");
}

bool isWholeFileStart(QByteArrayView start, WholeFile kind)
{
    switch (kind) {
    case WholeFile::Image:
        return isImageStart(start);
    case WholeFile::Video:
        return isVideoStart(start);
    case WholeFile::Any:
        break;
    }
    return true;
}

std::optional<QString> photoHeadProblem(long status, const AnswerHead &head, WholeFile kind)
{
    if (status != 200)
        return QStringLiteral("status %1").arg(status);
    if (kind == WholeFile::Video && head.textual)
        return QStringLiteral("a text document");
    if (head.encoded)
        return QStringLiteral("compressed");
    if (head.lengthBroken)
        return QStringLiteral("broken length");
    // A head that states no length passes here and in the length check of photoBodyProblem; only a
    // stated 0 is refused.
    if (head.length == 0)
        return QStringLiteral("empty");
    return std::nullopt;
}

std::optional<QString> photoBodyProblem(qint64 received, QByteArrayView start,
                                        const AnswerHead &head, WholeFile kind)
{
    if (received == 0)
        return QStringLiteral("empty");
    // A body shorter than 12 bytes was never judged in checkPhotoStart, so its start is judged
    // here.
    if (!isWholeFileStart(start, kind))
        return kind == WholeFile::Video ? QStringLiteral("no video file")
                                        : QStringLiteral("no image file");
    if (head.length && *head.length != received)
        return QStringLiteral("length differs");
    return std::nullopt;
}

} // namespace Shutterhoard
