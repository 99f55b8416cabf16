// Page bytes to lines, through every decoding path, whole and in pieces.
#include "FuzzSupport.h"

using namespace Shutterhoard;
using namespace Shutterhoard::Fuzzing;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = textOf(data, size);
    require(!text.contains(QChar(u'\0')), "a NUL ends the text");
    const QStringList lines = linesOf(data, size);
    for (const QString &line : lines)
        require(!line.contains(u'\r') && !line.contains(u'\n'), "lines hold no line break");
    // The lines are the text with each CR LF, CR and LF as one break, the last one dropped.
    QString breaks = text;
    breaks.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    if (breaks.endsWith(u'\n'))
        breaks.chop(1);
    require(lines.join(u'\n') == breaks, "lines are the text between its breaks");
    // Pieces cut anywhere decode to the same lines.
    const auto *bytes = reinterpret_cast<const char *>(data);
    PageLineDecoder decoder;
    for (size_t at = 0, piece = 1; at < size; at += piece, piece = piece % 7 + 1)
        decoder.feed(QByteArrayView(bytes + at, qsizetype(qMin(piece, size - at))));
    require(decoder.finish() == lines, "pieces decode as the whole does");
    return 0;
}
