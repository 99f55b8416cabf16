#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace Shutterhoard::Testing {

// A member's collections as flickr.collections.getTree lists them (FakeApi::setCollections).

// An album of a collection: its id, its title and an empty description.
QJsonObject treeAlbum(int id, const QString &title);
// A collection holding the albums, and the collections below it where there are any.
QJsonObject treeCollection(const QString &id, const QString &title, const QJsonArray &albums,
                           const QJsonArray &below = {});

} // namespace Shutterhoard::Testing
