#include "PhotoAcceptance.h"

namespace Shutterhoard {

bool isImageStart(QByteArrayView start)
{
    return start.startsWith("\xFF\xD8\xFF") || start.startsWith("\x89PNG\r\n\x1A\n") ||
           start.startsWith("GIF87a") || start.startsWith("GIF89a") ||
           (start.startsWith("RIFF") && start.size() >= 12 && start.sliced(8, 4) == "WEBP");
}

std::optional<QString> photoHeadProblem(long status, const AnswerHead &head)
{
    if (status != 200)
        return QStringLiteral("status %1").arg(status);
    if (head.encoded)
        return QStringLiteral("compressed");
    if (head.lengthBroken)
        return QStringLiteral("broken length");
    if (head.length == 0)
        return QStringLiteral("empty");
    return std::nullopt;
}

std::optional<QString> photoBodyProblem(qint64 received, QByteArrayView start,
                                        const AnswerHead &head)
{
    if (received == 0)
        return QStringLiteral("empty");
    if (!isImageStart(start))
        return QStringLiteral("no image file");
    if (head.length && *head.length != received)
        return QStringLiteral("length differs");
    return std::nullopt;
}

} // namespace Shutterhoard
