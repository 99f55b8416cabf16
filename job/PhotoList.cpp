#include "PhotoList.h"

namespace Shutterhoard {

PhotoList::PhotoList(KeyHash keyHash)
    : m_keyHash(keyHash)
{}

bool PhotoList::offer(const QString &address)
{
    // Small hash keys keep the lookup cache-friendly over a gallery of a million photos; the
    // texts are compared only when a hash is already taken.
    const QString folded = address.toCaseFolded();
    const size_t key = m_keyHash(folded);
    const auto first = m_firstByHash.constFind(key);
    if (first == m_firstByHash.cend()) {
        m_firstByHash.insert(key, m_entries.size());
    } else {
        if (m_entries[*first].toCaseFolded() == folded)
            return false;
        const auto size = m_collided.size();
        m_collided.insert(folded);
        if (m_collided.size() == size)
            return false;
    }
    m_entries.append(address);
    return true;
}

void PhotoList::clear()
{
    m_entries.clear();
    m_firstByHash.clear();
    m_collided.clear();
}

} // namespace Shutterhoard
