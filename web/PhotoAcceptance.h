#pragma once

#include "AnswerHead.h"

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace Shutterhoard {

// How many first bytes of a body tell its image signature.
inline constexpr qsizetype ImageSignatureBytes = 12;

// Whether the first bytes are those of an image file a photo may be: JPEG, PNG, GIF or WebP.
bool isImageStart(QByteArrayView start);

// Only a whole photo file is a photo: not a partial or an empty answer, not a compressed one.
// Why the answer's head refuses it, or nothing.
std::optional<QString> photoHeadProblem(long status, const AnswerHead &head);

// Why the body received whole is no photo (start: its first bytes), or nothing.
std::optional<QString> photoBodyProblem(qint64 received, QByteArrayView start,
                                        const AnswerHead &head);

} // namespace Shutterhoard
