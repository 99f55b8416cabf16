#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>

namespace Shutterhoard {

// A page's lines as the bytes they came in, in blocks that no line crosses (a longer line has a
// block of its own): while a page arrives it is held once, at a byte a character for the pages
// of one byte a character, and its text is made only once it is whole, a block at a time, each
// block freed once its lines are text. Each line ends in an LF of its block, which no line holds:
// a byte a line, where a list of ends would take four and its slack. Blocks of 64 KiB come from
// the heap and are reused from one page to the next; larger ones would be mapped afresh for
// every page.
class RawPageLines final
{
public:
    static constexpr qsizetype BlockBytes = 64 * 1024;

    // Adds to the line under way bytes that hold no LF.
    void append(QByteArrayView bytes);
    // The line under way is complete; an empty one is dropped when asked to.
    void endLine(bool dropEmpty = false);
    qsizetype lineLength() const;
    void clear();
    // Every complete line, decoded; the store is empty after.
    QStringList takeLines(const std::function<QString(QByteArrayView)> &decode);

private:
    QByteArray &roomFor(qsizetype count);

    std::deque<QByteArray> m_blocks;
    qsizetype m_lineStart = 0; // where the line under way starts in the last block
    qsizetype m_lines = 0;
};

} // namespace Shutterhoard
