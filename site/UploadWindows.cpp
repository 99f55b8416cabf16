#include "UploadWindows.h"

#include <algorithm>

namespace Shutterhoard {

UploadWindows::UploadWindows(qint64 first, qint64 last, qint64 total)
    : m_windows{{first, qMax(first, last), total}}
{}

std::optional<std::size_t> UploadWindows::toSplit(qint64 limit) const
{
    if (m_windows.size() >= std::size_t(MaxWindows))
        return std::nullopt;
    for (std::size_t i = 0; i < m_windows.size(); ++i) {
        if (m_windows[i].total > limit && m_windows[i].first < m_windows[i].last)
            return i;
    }
    return std::nullopt;
}

void UploadWindows::split(std::size_t index)
{
    const UploadWindow whole = m_windows[index];
    const qint64 middle = whole.first + (whole.last - whole.first) / 2;
    m_windows[index] = {whole.first, middle, -1};
    m_windows.insert(m_windows.begin() + qsizetype(index) + 1, {middle + 1, whole.last, -1});
}

std::optional<std::size_t> UploadWindows::uncounted() const
{
    const auto found = std::find_if(m_windows.begin(), m_windows.end(),
                                    [](const UploadWindow &window) { return window.total < 0; });
    if (found == m_windows.end())
        return std::nullopt;
    return std::size_t(found - m_windows.begin());
}

void UploadWindows::dropEmpty()
{
    m_windows.erase(std::remove_if(m_windows.begin(), m_windows.end(),
                                   [](const UploadWindow &window) { return window.total == 0; }),
                    m_windows.end());
}

} // namespace Shutterhoard
