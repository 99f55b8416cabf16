#pragma once

#include "ApiAnswer.h"

#include <QByteArrayView>
#include <QString>

namespace Shutterhoard {

// How deep collections are given folders of their own; the albums of deeper collections go into
// the deepest folder. The site's own trees are shallower.
inline constexpr int MaxCollectionDepth = 20;

// An answer of a method that lists galleries to be saved each into a folder of its own, by the
// member that holds the list:
// - "photosets" (flickr.photosets.getList), as readAlbumListAnswer;
// - "galleries" (flickr.galleries.getList): {"galleries": {"page", "pages", "total", "gallery":
//   [{"id": "<owner part>-<id>", "title": {"_content"}}]}};
// - "collections" (flickr.collections.getTree of the member's whole tree, unpaged):
//   {"collections": {"collection": [{"id": "<n>-<digits>", "title", "set": [{"id", "title"}],
//   "collection": [...]}]}}: every album of the tree, each with the collections it is in, a
//   collection once however often the tree holds it, no more than MaxCollectionDepth of them.
//   With collectionId (the digits of an address), the albums of that collection alone, which is
//   no folder of its own; the site's "not found" when the tree does not hold it.
ApiAnswer readFolderListAnswer(QByteArrayView bytes, QByteArrayView wrapper,
                               const QString &collectionId = {});

} // namespace Shutterhoard
