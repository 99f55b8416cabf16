#include "PhotoList.h"

#include "PackedAddresses.h"
#include "PhotoAddress.h"

namespace Shutterhoard {

PhotoList::PhotoList(KeyHash keyHash)
    : m_keyHash(keyHash)
{}

bool PhotoList::offer(const QString &address)
{
    const quint64 id = photoFileId(address);
    const auto known = id ? m_firstById.constFind(id) : m_firstById.cend();
    if (known != m_firstById.cend() && !m_listings[*known].sizes.isEmpty())
        return false; // the model's listing of this photo is what is tried
    if (!appendAddress(address))
        return false;
    if (id && known == m_firstById.cend())
        m_firstById.insert(id, m_entries.size() - 1);
    return true;
}

bool PhotoList::offerListed(const ListedPhoto &photo)
{
    if (photo.sizes.isEmpty())
        return false;
    const auto known = m_firstById.constFind(photo.id);
    if (known != m_firstById.cend()) {
        attach(*known, photo);
        return false;
    }
    if (!appendAddress(photo.sizes.first()))
        return false; // an address of another photo: the first one met keeps it
    m_firstById.insert(photo.id, m_entries.size() - 1);
    attach(m_entries.size() - 1, photo);
    return true;
}

void PhotoList::attach(qsizetype index, const ListedPhoto &photo)
{
    Listing &listing = m_listings[index];
    if (!listing.sizes.isEmpty())
        return;
    listing.id = photo.id;
    listing.name = photo.name;
    listing.sizes = packAddresses(photo.sizes);
}

ListedPhoto PhotoList::listing(qsizetype index) const
{
    const Listing &listing = m_listings.at(index);
    if (listing.sizes.isEmpty())
        return {};
    return {listing.id, listing.name, unpackAddresses(listing.sizes)};
}

bool PhotoList::appendAddress(const QString &address)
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
    m_listings.append(Listing{});
    return true;
}

void PhotoList::clear()
{
    m_entries.clear();
    m_listings.clear();
    m_firstByHash.clear();
    m_collided.clear();
    m_firstById.clear();
}

} // namespace Shutterhoard
