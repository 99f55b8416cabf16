#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

namespace Shutterhoard {

// Photo addresses in the order first met, no two equal when letter case is ignored.
class PhotoList final
{
public:
    using KeyHash = size_t (*)(const QString &foldedAddress);

    explicit PhotoList(KeyHash keyHash = &defaultKeyHash);

    // Appends the address unless an entry equals it ignoring case; true when appended.
    bool offer(const QString &address);
    void clear();

    const QStringList &entries() const { return m_entries; }
    bool isEmpty() const { return m_entries.isEmpty(); }

private:
    static size_t defaultKeyHash(const QString &foldedAddress) { return qHash(foldedAddress); }

    KeyHash m_keyHash;
    QStringList m_entries;
    QHash<size_t, qsizetype> m_firstByHash; // hash of the case-folded address -> entry
    QSet<QString> m_collided;               // case-folded addresses whose hash was taken
};

} // namespace Shutterhoard
