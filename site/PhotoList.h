#pragma once

#include "ListedPhoto.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

namespace Shutterhoard {

// Photos in the order first met: addresses met on a page, no two equal when letter case is
// ignored and no two of one photo id, and photos of a listing, one per photo id. A photo met both
// ways is one photo, tried at the sizes the model lists.
class PhotoList final
{
public:
    using KeyHash = size_t (*)(const QString &foldedAddress);

    explicit PhotoList(KeyHash keyHash = &defaultKeyHash);

    // Appends the address unless an entry equals it ignoring case, or the list holds its photo
    // (an address that names a photo file, by the photo's id); true when appended.
    bool offer(const QString &address);
    // Appends the listed photo unless its id is in the list already; true when appended. A
    // photo listed again as a video, or of another kind, is that from now on.
    bool offerListed(const ListedPhoto &photo);
    // Offers every photo of the other list, in its order, as it was met there; how many were
    // appended.
    qsizetype offerAll(const PhotoList &other);
    void clear();

    // Each photo's address: as first met, or the largest listed size of a model photo.
    const QStringList &entries() const { return m_entries; }
    bool isEmpty() const { return m_entries.isEmpty(); }
    qsizetype size() const { return m_entries.size(); }
    // The model's listing of an entry; an empty listing for a photo only met as an address.
    ListedPhoto listing(qsizetype index) const;

private:
    struct Listing
    {
        quint64 id = 0;
        QString name;
        QByteArray sizes; // packed
    };

    // One slot of the address index: a tag of the folded address's hash and the entry it
    // belongs to. Eight bytes a slot keep the index of a million photos in the cache's reach.
    struct Slot
    {
        quint32 tag = 0;
        quint32 entry = 0; // index + 1; 0 is an empty slot
    };

    static size_t defaultKeyHash(const QString &foldedAddress) { return qHash(foldedAddress); }
    bool appendAddress(const QString &address);
    void growIndex();
    void attach(qsizetype index, const ListedPhoto &photo);

    KeyHash m_keyHash;
    QStringList m_entries;
    QList<Listing> m_listings;             // parallel to m_entries
    std::vector<Slot> m_index;             // open addressing, linear probing, at most half full
    QHash<quint64, qsizetype> m_firstById; // photo id -> entry
    // Entries listed as something else than a photo: a gallery of photos alone keeps none.
    QHash<qsizetype, ListedMedia> m_otherMedia;
    std::vector<bool> m_atSiteLimit; // parallel to m_entries: a bit a photo
};

} // namespace Shutterhoard
