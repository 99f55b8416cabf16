// Page bytes to lines, through every decoding path.
#include "FuzzSupport.h"

using namespace Shutterhoard;
using namespace Shutterhoard::Fuzzing;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = textOf(data, size);
    require(!text.contains(QChar(u'\0')), "a NUL ends the text");
    const QStringList lines = splitPageLines(text);
    qsizetype characters = 0;
    for (const QString &line : lines) {
        require(!line.contains(u'\r') && !line.contains(u'\n'), "lines hold no line break");
        characters += line.size();
    }
    require(characters <= text.size(), "lines hold only the text's characters");
    require(lines.size() <= text.size(), "at most one line per character");
    return 0;
}
