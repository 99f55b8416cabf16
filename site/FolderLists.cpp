#include "FolderLists.h"

#include "ApiEnvelope.h"
#include "GalleryKinds.h"

#include <QHash>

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

// A collection of the tree as the answer gives it.
struct Collection
{
    QString id;              // the answer's; "collection" when it has none of an id's characters
    bool identified = false; // the answer gave it an id of its own
    QString title;
    QList<ListedAlbum> albums;
    QList<Collection> below;
};

void readCollections(JsonCursor &json, QList<Collection> &collections);

void readSets(JsonCursor &json, QList<ListedAlbum> &albums)
{
    json.enterArray();
    while (json.nextItem()) {
        if (!json.isObjectNext())
            json.skipValue();
        else if (std::optional<ListedAlbum> album = readAlbum(json))
            albums.append(std::move(*album));
    }
}

// No deeper than the cursor's own bound on nesting, so the stack is never at risk.
Collection readCollection(JsonCursor &json)
{
    Collection collection;
    json.enterObject();
    QByteArrayView key;
    while (json.nextMember(key)) {
        if (key == "id")
            collection.id = json.readText();
        else if (key == "title")
            collection.title = contentText(json).left(MaxTitleCharacters);
        else if (key == "set" && json.isArrayNext())
            readSets(json, collection.albums);
        else if (key == "collection" && json.isArrayNext())
            readCollections(json, collection.below);
        else
            json.skipValue();
    }
    // The id names the folder of a collection without a title: nothing but an id's characters.
    collection.identified = isGalleryId(collection.id);
    if (!collection.identified)
        collection.id = QStringLiteral("collection");
    return collection;
}

void readCollections(JsonCursor &json, QList<Collection> &collections)
{
    json.enterArray();
    while (json.nextItem()) {
        if (json.isObjectNext())
            collections.append(readCollection(json));
        else
            json.skipValue();
    }
}

using Folders = QList<std::pair<QString, QString>>;

// Gives every album of the tree the folders of the collections it is in: one folder for each
// collection however often the tree holds it (a collection may hold itself), and none deeper
// than MaxCollectionDepth: what lies deeper goes into the deepest.
class TreePlacement
{
public:
    explicit TreePlacement(QList<ListedAlbum> &albums)
        : m_albums(albums)
    {}

    void place(const Collection &collection, const Folders &outside, bool ownFolder = true)
    {
        Folders folders = outside;
        if (const auto known = m_placed.constFind(collection.id);
            collection.identified && known != m_placed.cend()) {
            folders = *known;
        } else {
            if (ownFolder && folders.size() < MaxCollectionDepth)
                folders.append({collection.id, collection.title});
            if (collection.identified)
                m_placed.insert(collection.id, folders);
        }
        for (ListedAlbum album : collection.albums) {
            album.within = folders;
            m_albums.append(std::move(album));
        }
        for (const Collection &inside : collection.below)
            place(inside, folders);
    }

private:
    QList<ListedAlbum> &m_albums;
    QHash<QString, Folders> m_placed; // by the collection's id
};

// The collection the address names, by its digits, wherever it is in the tree.
const Collection *findCollection(const QList<Collection> &collections, const QString &digits)
{
    for (const Collection &collection : collections) {
        if (collection.identified &&
            (collection.id == digits || collection.id.endsWith(u'-' + digits)))
            return &collection;
        if (const Collection *inside = findCollection(collection.below, digits))
            return inside;
    }
    return nullptr;
}

ApiAnswer readGalleryListAnswer(QByteArrayView bytes)
{
    GoOnAsker asker(nullptr);
    std::optional<GalleryList> list;
    ApiAnswer answer = readEnvelope(
        bytes, "galleries", [&list](JsonCursor &json) { readGalleryList(json, list.emplace()); },
        asker);
    if (answer.stat != ApiAnswer::Stat::Ok)
        return answer;
    if (!list || !list->listed)
        return unreadable(answer, QStringLiteral("no list of galleries"));
    if (!list->paging.into(answer))
        return unreadable(answer, QStringLiteral("no page, pages or total"));
    answer.albums = std::move(list->galleries);
    return answer;
}

ApiAnswer readCollectionTreeAnswer(QByteArrayView bytes, const QString &collectionId)
{
    GoOnAsker asker(nullptr);
    QList<Collection> roots;
    ApiAnswer answer = readEnvelope(
        bytes, "collections",
        [&roots](JsonCursor &json) {
            json.enterObject();
            QByteArrayView key;
            while (json.nextMember(key)) {
                if (key == "collection" && json.isArrayNext())
                    readCollections(json, roots);
                else
                    json.skipValue();
            }
        },
        asker);
    if (answer.stat != ApiAnswer::Stat::Ok)
        return answer;
    TreePlacement placement(answer.albums);
    if (collectionId.isEmpty()) {
        for (const Collection &root : roots)
            placement.place(root, {});
    } else if (const Collection *named = findCollection(roots, collectionId)) {
        placement.place(*named, {}, false); // the output folder is its folder
    } else {
        // As the site answers a collection it does not know.
        answer.stat = ApiAnswer::Stat::Fail;
        answer.code = ApiCode::NotFound;
        answer.reason = QStringLiteral("no collection %1 in the member's tree").arg(collectionId);
        return answer;
    }
    // The whole tree comes in one answer; a member without collections has none.
    answer.page = 1;
    answer.pages = 1;
    answer.total = answer.albums.size();
    return answer;
}

} // namespace

ApiAnswer readFolderListAnswer(QByteArrayView bytes, QByteArrayView wrapper,
                               const QString &collectionId)
{
    if (wrapper == "galleries")
        return readGalleryListAnswer(bytes);
    if (wrapper == "collections")
        return readCollectionTreeAnswer(bytes, collectionId);
    return readAlbumListAnswer(bytes);
}

} // namespace Shutterhoard
