#pragma once

#include "ListedPhoto.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace Shutterhoard {

// Photos in the order first met: addresses met on a page, no two equal when letter case is
// ignored, and photos of the page's model, one per photo id. A photo met both ways is one
// photo, tried at the sizes the model lists.
class PhotoList final
{
public:
    using KeyHash = size_t (*)(const QString &foldedAddress);

    explicit PhotoList(KeyHash keyHash = &defaultKeyHash);

    // Appends the address unless an entry equals it ignoring case, or the model lists its
    // photo; true when appended.
    bool offer(const QString &address);
    // Appends the listed photo unless its id is in the list already; true when appended.
    bool offerListed(const ListedPhoto &photo);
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

    static size_t defaultKeyHash(const QString &foldedAddress) { return qHash(foldedAddress); }
    bool appendAddress(const QString &address);
    void attach(qsizetype index, const ListedPhoto &photo);

    KeyHash m_keyHash;
    QStringList m_entries;
    QList<Listing> m_listings;              // parallel to m_entries
    QHash<size_t, qsizetype> m_firstByHash; // hash of the case-folded address -> entry
    QSet<QString> m_collided;               // case-folded addresses whose hash was taken
    QHash<quint64, qsizetype> m_firstById;  // photo id -> entry
};

} // namespace Shutterhoard
