#pragma once

#include "AnswerHead.h"
#include "TransferOptions.h"

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace Shutterhoard {

// How many first bytes of a body tell its image or video signature.
inline constexpr qsizetype ImageSignatureBytes = 12;

// Whether the first bytes are those of an image file a photo may be: JPEG, PNG, GIF or WebP.
bool isImageStart(QByteArrayView start);
// Whether they are those of a video file: an ISO media file ("ftyp", or a QuickTime atom, at
// byte 4), Matroska or WebM, AVI, MPEG, FLV, ASF or Ogg. Bytes that open with "<" (after any
// blanks) are markup, never a video, whatever follows.
bool isVideoStart(QByteArrayView start);
// Whether they begin a file of the kind (any bytes for Any).
bool isWholeFileStart(QByteArrayView start, WholeFile kind);

// Only a whole photo file is a photo: not a partial or an empty answer, not a compressed one;
// a video is not answered as a text or HTML document either. Why the answer's head refuses it,
// or nothing.
std::optional<QString> photoHeadProblem(long status, const AnswerHead &head,
                                        WholeFile kind = WholeFile::Image);

// Why the body received whole is no file of the kind (start: its first bytes), or nothing.
std::optional<QString> photoBodyProblem(qint64 received, QByteArrayView start,
                                        const AnswerHead &head, WholeFile kind = WholeFile::Image);

} // namespace Shutterhoard
