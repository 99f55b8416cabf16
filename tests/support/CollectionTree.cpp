/*
 * Builds the JSON of a collection tree from the leaves up, as treeCollection takes its albums and
 * lower collections ready made.
 */
#include "CollectionTree.h"

using namespace Qt::StringLiterals;

namespace Shutterhoard::Testing {

QJsonObject treeAlbum(int id, const QString &title)
{
    return {{u"id"_s, QString::number(id)}, {u"title"_s, title}, {u"description"_s, QString()}};
}

QJsonObject treeCollection(const QString &id, const QString &title, const QJsonArray &albums,
                           const QJsonArray &below)
{
    QJsonObject entry{{u"id"_s, id}, {u"title"_s, title}, {u"set"_s, albums}};
    // A collection with none below it has no "collection" key at all.
    if (!below.isEmpty())
        entry.insert(u"collection"_s, below);
    return entry;
}

} // namespace Shutterhoard::Testing
