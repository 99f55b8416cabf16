/*
 * Searches for the marker's rare character, then compares the whole marker around each hit.
 */
#include "LineMarker.h"

namespace Shutterhoard {

qsizetype LineMarker::in(QStringView line, qsizetype from) const
{
    const QChar key = text[rare];
    for (qsizetype at = line.indexOf(key, from + rare); at >= 0; at = line.indexOf(key, at + 1)) {
        const qsizetype start = at - rare;
        // Later hits leave even less room, so the search can end here.
        if (line.size() - start < text.size())
            return -1;
        if (line.sliced(start, text.size()) == text)
            return start;
    }
    return -1;
}

} // namespace Shutterhoard
