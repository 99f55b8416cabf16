#include "FolderLists.h"

#include "ApiEnvelope.h"

namespace Shutterhoard {

namespace {

constexpr qsizetype MaxTitleCharacters = 10000;

struct GalleryList
{
    bool listed = false; // "gallery" was an array
    Paging paging;
    QList<ListedAlbum> galleries;
};

std::optional<ListedAlbum> readGallery(JsonCursor &json)
{
    ListedAlbum gallery;
    json.enterObject();
    QByteArrayView key;
    while (json.nextMember(key)) {
        if (key == "id")
            gallery.id = json.readText();
        else if (key == "title")
            gallery.title = contentText(json).left(MaxTitleCharacters);
        else
            json.skipValue();
    }
    if (!isGalleryId(gallery.id))
        return std::nullopt;
    return gallery;
}

void readGalleryList(JsonCursor &json, GalleryList &list)
{
    json.enterObject();
    QByteArrayView key;
    while (json.nextMember(key)) {
        if (key == "gallery" && json.isArrayNext()) {
            list.listed = true;
            json.enterArray();
            while (json.nextItem()) {
                if (!json.isObjectNext())
                    json.skipValue();
                else if (std::optional<ListedAlbum> gallery = readGallery(json))
                    list.galleries.append(std::move(*gallery));
            }
        } else if (!list.paging.take(key, json)) {
            json.skipValue();
        }
    }
}

// A collection of the tree: its albums, each with the collections below this one it is in.
struct Collection
{
    QString id;
    QString title;
    QList<ListedAlbum> albums;
};

void readCollections(JsonCursor &json, int depth, QList<Collection> &collections);

// The albums of the array, or of the collections in it, into the collection.
void readCollectionMember(JsonCursor &json, bool sets, int depth, Collection &collection)
{
    if (sets) {
        json.enterArray();
        while (json.nextItem()) {
            if (!json.isObjectNext())
                json.skipValue();
            else if (std::optional<ListedAlbum> album = readAlbum(json))
                collection.albums.append(std::move(*album));
        }
        return;
    }
    QList<Collection> inside;
    readCollections(json, depth + 1, inside);
    for (Collection &sub : inside) {
        for (ListedAlbum &album : sub.albums) {
            album.within.prepend({sub.id, sub.title});
            collection.albums.append(std::move(album));
        }
    }
}

Collection readCollection(JsonCursor &json, int depth)
{
    Collection collection;
    json.enterObject();
    QByteArrayView key;
    while (json.nextMember(key)) {
        if (key == "id")
            collection.id = json.readText();
        else if (key == "title")
            collection.title = contentText(json).left(MaxTitleCharacters);
        else if ((key == "set" || key == "collection") && json.isArrayNext())
            readCollectionMember(json, key == "set", depth, collection);
        else
            json.skipValue();
    }
    // The id names the folder of a collection without a title: nothing but an id's characters.
    if (!isGalleryId(collection.id))
        collection.id = QStringLiteral("collection");
    return collection;
}

// An array of collections; those deeper than the bound are passed over.
void readCollections(JsonCursor &json, int depth, QList<Collection> &collections)
{
    if (depth > MaxCollectionDepth) {
        json.skipValue();
        return;
    }
    json.enterArray();
    while (json.nextItem()) {
        if (json.isObjectNext())
            collections.append(readCollection(json, depth));
        else
            json.skipValue();
    }
}

ApiAnswer readGalleryListAnswer(QByteArrayView bytes)
{
    GalleryList list;
    const auto read = [&list](JsonCursor &json) {
        list = GalleryList{};
        readGalleryList(json, list);
        return list.listed;
    };
    ApiAnswer answer = readWrappedAnswer(
        bytes, {"galleries", read, QStringLiteral("no list of galleries"), &list.paging});
    if (answer.stat == ApiAnswer::Stat::Ok)
        answer.albums = std::move(list.galleries);
    return answer;
}

ApiAnswer readCollectionTreeAnswer(QByteArrayView bytes, bool namedRoot)
{
    GoOnAsker asker(nullptr);
    std::optional<QList<Collection>> roots;
    ApiAnswer answer = readEnvelope(
        bytes, "collections",
        [&roots](JsonCursor &json) {
            json.enterObject();
            QByteArrayView key;
            while (json.nextMember(key)) {
                if (key == "collection" && json.isArrayNext())
                    readCollections(json, 1, roots.emplace());
                else
                    json.skipValue();
            }
        },
        asker);
    if (answer.stat != ApiAnswer::Stat::Ok)
        return answer;
    for (Collection &root : roots.value_or(QList<Collection>())) {
        for (ListedAlbum &album : root.albums) {
            if (!namedRoot)
                album.within.prepend({root.id, root.title});
            answer.albums.append(std::move(album));
        }
    }
    // The whole tree comes in one answer; a member without collections has none.
    answer.page = 1;
    answer.pages = 1;
    answer.total = answer.albums.size();
    return answer;
}

} // namespace

ApiAnswer readFolderListAnswer(QByteArrayView bytes, QByteArrayView wrapper, bool namedRoot)
{
    if (wrapper == "galleries")
        return readGalleryListAnswer(bytes);
    if (wrapper == "collections")
        return readCollectionTreeAnswer(bytes, namedRoot);
    return readAlbumListAnswer(bytes);
}

} // namespace Shutterhoard
