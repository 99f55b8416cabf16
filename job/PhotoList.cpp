#include "PhotoList.h"

namespace Shutterhoard {

bool PhotoList::offer(const QString &address)
{
    const auto size = m_foldedKeys.size();
    m_foldedKeys.insert(address.toCaseFolded());
    if (m_foldedKeys.size() == size)
        return false;
    m_entries.append(address);
    return true;
}

void PhotoList::clear()
{
    m_entries.clear();
    m_foldedKeys.clear();
}

} // namespace Shutterhoard
