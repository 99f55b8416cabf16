#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

namespace Shutterhoard {

// Photo addresses in the order first met, no two equal when letter case is ignored.
class PhotoList final
{
public:
    // Appends the address unless an entry equals it ignoring case; true when appended.
    bool offer(const QString &address);
    void clear();

    const QStringList &entries() const { return m_entries; }
    bool isEmpty() const { return m_entries.isEmpty(); }

private:
    QStringList m_entries;
    QSet<QString> m_foldedKeys;
};

} // namespace Shutterhoard
