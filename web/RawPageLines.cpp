#include "RawPageLines.h"

#include <cstring>

namespace Shutterhoard {

namespace {

constexpr char LineEnd = '\n';

} // namespace

// The last block, with room for the line under way to grow by count bytes and its end: the line
// moves to a block of its own when it would pass the block's end and another line is before it.
QByteArray &RawPageLines::roomFor(qsizetype count)
{
    if (m_blocks.empty()) {
        m_blocks.emplace_back().reserve(BlockBytes);
        m_lineStart = 0;
    }
    QByteArray &last = m_blocks.back();
    if (last.size() + count + 1 <= BlockBytes || m_lineStart == 0)
        return last;
    QByteArray next;
    next.reserve(qMax(BlockBytes, last.size() - m_lineStart + count + 1));
    next.append(QByteArrayView(last).sliced(m_lineStart));
    last.truncate(m_lineStart);
    m_lineStart = 0;
    return m_blocks.emplace_back(std::move(next));
}

qsizetype RawPageLines::lineLength() const
{
    return m_blocks.empty() ? 0 : m_blocks.back().size() - m_lineStart;
}

void RawPageLines::append(QByteArrayView bytes)
{
    if (!bytes.isEmpty())
        roomFor(bytes.size()).append(bytes);
}

void RawPageLines::endLine(bool dropEmpty)
{
    if (dropEmpty && lineLength() == 0)
        return;
    QByteArray &last = roomFor(0);
    last.append(LineEnd);
    m_lineStart = last.size();
    ++m_lines;
}

void RawPageLines::clear()
{
    m_blocks.clear();
    m_lineStart = 0;
    m_lines = 0;
}

QStringList RawPageLines::takeLines(const std::function<QString(QByteArrayView)> &decode)
{
    QStringList lines;
    lines.reserve(m_lines);
    while (!m_blocks.empty()) {
        const QByteArray &block = m_blocks.front();
        const char *const bytes = block.constData();
        // What follows the last line's end is a line under way, never taken.
        for (qsizetype from = 0; from < block.size();) {
            const auto *end = static_cast<const char *>(
                std::memchr(bytes + from, LineEnd, std::size_t(block.size() - from)));
            if (!end)
                break;
            lines.append(decode(QByteArrayView(bytes + from, end - (bytes + from))));
            from = end - bytes + 1;
        }
        m_blocks.pop_front(); // its text is made: its bytes go
    }
    clear();
    return lines;
}

} // namespace Shutterhoard
