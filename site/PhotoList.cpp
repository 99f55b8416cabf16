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
    // One photo by its id, whatever folder or size an address names it at; a listed photo is
    // tried at the sizes its listing gives.
    if (id && m_firstById.contains(id))
        return false;
    if (!appendAddress(address))
        return false;
    if (id)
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

qsizetype PhotoList::offerAll(const PhotoList &other)
{
    qsizetype appended = 0;
    for (qsizetype i = 0; i < other.size(); ++i) {
        const Listing &listing = other.m_listings[i];
        if (offer(other.m_entries[i])) {
            ++appended;
            if (listing.id) {
                m_firstById.insert(listing.id, m_entries.size() - 1);
                m_listings.last() = listing;
                m_atSiteLimit.back() = other.m_atSiteLimit[std::size_t(i)];
                if (const auto media = other.m_otherMedia.constFind(i);
                    media != other.m_otherMedia.cend())
                    m_otherMedia.insert(m_entries.size() - 1, *media);
            }
        } else if (listing.id) {
            appended += offerListed(other.listing(i)) ? 1 : 0;
        }
    }
    return appended;
}

void PhotoList::attach(qsizetype index, const ListedPhoto &photo)
{
    // A listing that names the entry a video is taken even where another gave its sizes: a
    // page's model may say nothing of the kind.
    if (photo.media != ListedMedia::Photo && !m_otherMedia.contains(index))
        m_otherMedia.insert(index, photo.media);
    Listing &listing = m_listings[index];
    if (!listing.sizes.isEmpty())
        return;
    listing.id = photo.id;
    listing.name = photo.name;
    listing.sizes = packAddresses(photo.sizes);
    m_atSiteLimit[std::size_t(index)] = photo.atSiteLimit;
}

ListedPhoto PhotoList::listing(qsizetype index) const
{
    const Listing &listing = m_listings.at(index);
    if (listing.sizes.isEmpty())
        return {};
    return {listing.id, listing.name, unpackAddresses(listing.sizes),
            m_otherMedia.value(index, ListedMedia::Photo), m_atSiteLimit[std::size_t(index)]};
}

bool PhotoList::appendAddress(const QString &address)
{
    // The texts are compared only where the tags agree, which for distinct addresses is rare.
    const QString folded = address.toCaseFolded();
    const auto tag = quint32(m_keyHash(folded));
    if ((m_entries.size() + 1) * 2 > qsizetype(m_index.size()))
        growIndex();
    const size_t mask = m_index.size() - 1;
    size_t at = tag & mask;
    for (; m_index[at].entry != 0; at = (at + 1) & mask) {
        const Slot &slot = m_index[at];
        if (slot.tag == tag && m_entries[slot.entry - 1].toCaseFolded() == folded)
            return false;
    }
    m_index[at] = Slot{tag, quint32(m_entries.size() + 1)};
    m_entries.append(address);
    m_listings.append(Listing{});
    m_atSiteLimit.push_back(false);
    return true;
}

void PhotoList::growIndex()
{
    // The tag is where a slot belongs, so growing needs no address hashed again.
    std::vector<Slot> grown(qMax<size_t>(16, m_index.size() * 2));
    const size_t mask = grown.size() - 1;
    for (const Slot &slot : m_index) {
        if (slot.entry == 0)
            continue;
        size_t at = slot.tag & mask;
        while (grown[at].entry != 0)
            at = (at + 1) & mask;
        grown[at] = slot;
    }
    m_index.swap(grown);
}

void PhotoList::clear()
{
    m_entries.clear();
    m_listings.clear();
    m_index.clear();
    m_firstById.clear();
    m_otherMedia.clear();
    m_atSiteLimit.clear();
}

} // namespace Shutterhoard
