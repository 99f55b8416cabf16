#pragma once

#include "ApiAnswer.h"

#include <QByteArrayView>

namespace Shutterhoard {

// How deep a tree of collections is followed; the site's own trees are shallower.
inline constexpr int MaxCollectionDepth = 20;

// An answer of a method that lists galleries to be saved each into a folder of its own, by the
// member that holds the list:
// - "photosets" (flickr.photosets.getList), as readAlbumListAnswer;
// - "galleries" (flickr.galleries.getList): {"galleries": {"page", "pages", "total", "gallery":
//   [{"id": "<owner part>-<id>", "title": {"_content"}}]}};
// - "collections" (flickr.collections.getTree, unpaged): {"collections": {"collection": [{"id",
//   "title", "set": [{"id", "title"}], "collection": [...]}]}}: every album of the tree, each
//   with the collections it is in, no deeper than MaxCollectionDepth. namedRoot: the tree is of
//   the one collection the address names, which is no folder of its own.
ApiAnswer readFolderListAnswer(QByteArrayView bytes, QByteArrayView wrapper,
                               bool namedRoot = false);

} // namespace Shutterhoard
