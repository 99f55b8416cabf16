#include "RawPageLines.h"

namespace Shutterhoard {

RawPageLines::Block &RawPageLines::lastBlock()
{
    if (m_blocks.empty()) {
        m_blocks.emplace_back();
        m_blocks.back().bytes.reserve(BlockBytes);
    }
    return m_blocks.back();
}

qsizetype RawPageLines::lineStart() const
{
    return m_blocks.empty() || m_blocks.back().ends.isEmpty() ? 0 : m_blocks.back().ends.last();
}

qsizetype RawPageLines::lineLength() const
{
    return m_blocks.empty() ? 0 : m_blocks.back().bytes.size() - lineStart();
}

void RawPageLines::append(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return;
    Block &last = lastBlock();
    const qsizetype start = lineStart();
    if (last.bytes.size() + bytes.size() > BlockBytes && start > 0) {
        // The line under way moves to a block of its own; the one it leaves is full.
        Block next;
        next.bytes.reserve(qMax(BlockBytes, last.bytes.size() - start + bytes.size()));
        next.bytes.append(QByteArrayView(last.bytes).sliced(start));
        last.bytes.truncate(start);
        m_blocks.push_back(std::move(next));
    }
    m_blocks.back().bytes.append(bytes);
}

void RawPageLines::endLine(bool dropEmpty)
{
    if (dropEmpty && lineLength() == 0)
        return;
    Block &last = lastBlock();
    last.ends.append(quint32(last.bytes.size()));
    ++m_lines;
}

QStringList RawPageLines::takeLines(const std::function<QString(QByteArrayView)> &decode)
{
    QStringList lines;
    lines.reserve(m_lines);
    while (!m_blocks.empty()) {
        const Block &block = m_blocks.front();
        qsizetype from = 0;
        for (const quint32 end : block.ends) {
            lines.append(decode(QByteArrayView(block.bytes).sliced(from, end - from)));
            from = end;
        }
        m_blocks.pop_front(); // its text is made: its bytes go
    }
    m_lines = 0;
    return lines;
}

} // namespace Shutterhoard
