#pragma once

#include <QStringView>

namespace Shutterhoard {

// A marker the page scans look for on every line of a page, found by one of its characters that
// pages hold rarely: a line without that character is passed over at the pace of a search for
// one character, where a search for the whole marker reads most of the line.
struct LineMarker
{
    QStringView text;
    qsizetype rare = 0; // where that character is in the marker

    // Where the marker starts in the line, from a place on; -1 when it is not there.
    qsizetype in(QStringView line, qsizetype from = 0) const;
};

} // namespace Shutterhoard
