/*
 * Turns the JSON model that a page carries on one line into a PageModel: photos with their sizes,
 * member aliases with their NSIDs, and the gallery's photo count. The object is cut out of the
 * line and parsed, then a ModelWalk goes down the tree and fills the model as it meets entries of
 * a known shape. QJsonObject hands out its keys sorted, so the photos are put back afterwards into
 * the order in which their ids first stand in the text. A line that yields no parsable object
 * gives nothing, while an object without photos still gives a model.
 */
#include "PageModel.h"

#include "GalleryIdentity.h"
#include "PhotoAddress.h"

#include <QByteArrayView>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace Shutterhoard {

namespace {

constexpr QStringView ModelMarker = u"modelExport:";

// A size entry is {"data": {"url": ..., "width": ..., "height": ...}} or the inner object.
QJsonObject sizeData(const QJsonValue &entry)
{
    // A value that is no object becomes an empty one here, so its url reads as empty and
    // listedSizes passes it over.
    const QJsonObject object = entry.toObject();
    const QJsonValue data = object.value(u"data");
    return data.isObject() ? data.toObject() : object;
}

QList<ListedSize> listedSizes(const QJsonObject &sizes, const QUrl &page, const QString &scheme)
{
    QList<ListedSize> found;
    for (auto it = sizes.begin(); it != sizes.end(); ++it) {
        const QJsonObject data = sizeData(it.value());
        const QString url = data.value(u"url").toString();
        if (url.isEmpty() || url.size() > MaxPhotoAddressLength)
            continue;
        // The site writes its sizes protocol-relative: resolved without a general URL parse.
        const QString address =
            url.startsWith(u"//") ? scheme + u':' + url : resolvePhotoAddress(url, page);
        // The length is tested again because resolving against the page can make a short relative
        // address longer.
        if (!isWebAddress(address) || address.size() > MaxPhotoAddressLength)
            continue;
        // A width or height that cannot be read is stored as 0 rather than dropping the size. Only
        // the entry under the key "o" sets the last field.
        found.append({address, listedNumber(data.value(u"width")).value_or(0),
                      listedNumber(data.value(u"height")).value_or(0), it.key() == u"o"});
    }
    return found;
}

// Photo entries sit at different paths on different page kinds: found by shape, not by path.
class ModelWalk
{
public:
    ModelWalk(const QUrl &page, PageModel &model)
        : m_page(page)
        , m_scheme(page.scheme())
        , m_model(model)
    {}

    // visit and visitObject call each other down the tree; strings, numbers, booleans and nulls
    // end a branch.
    void visit(const QJsonValue &value)
    {
        if (value.isArray()) {
            for (const QJsonValue &item : value.toArray())
                visit(item);
        } else if (value.isObject()) {
            visitObject(value.toObject());
        }
    }

private:
    void visitObject(const QJsonObject &object)
    {
        // This comes before takePhoto because a photo's entry can carry its owner's alias too, and
        // a photo ends the visit of its object.
        takeMember(object);
        if (takePhoto(object))
            return;
        for (auto it = object.begin(); it != object.end(); ++it) {
            // A negative count means none is known yet: lists are tried until one gives a count,
            // and later ones are then left alone.
            if (m_model.galleryPhotoCount < 0 && it.key().endsWith(u"PageList"))
                takeCount(object, it.value());
            visit(it.value());
        }
    }

    bool takePhoto(const QJsonObject &object)
    {
        const QJsonValue sizes = object.value(u"sizes").toObject().value(u"data");
        if (!sizes.isObject())
            return false;
        const QString id = listedId(object.value(u"id"));
        if (id.isEmpty())
            return false;
        // An entry shaped like a photo counts as taken even when listedPhoto gives nothing for it,
        // so the walk does not search inside it.
        std::optional<ListedPhoto> photo = listedPhoto(
            id, object.value(u"secret"), listedSizes(sizes.toObject(), m_page, m_scheme));
        if (photo)
            m_model.photos.append(std::move(*photo));
        return true;
    }

    // A member's entry, or a photo's with its owner, pairs a path alias with an NSID.
    void takeMember(const QJsonObject &object)
    {
        const QString alias = object.value(u"pathAlias").toString();
        if (alias.isEmpty() || alias.size() > 64)
            return;
        // The keys are tried in this order and the first value that is an NSID wins. A photo's
        // plain id fails isNsid, so it is not taken for a member. The alias is stored case-folded,
        // so a lookup has to fold it the same way.
        for (const QStringView key : {u"nsid", u"ownerNsid", u"id"}) {
            const QString nsid = object.value(key).toString();
            if (isNsid(nsid)) {
                m_model.memberNsids.insert(alias.toCaseFolded(), nsid);
                return;
            }
        }
    }

    // An album's list gives its totalItems and whether it was fetched to its end; the album
    // itself its photoCount.
    void takeCount(const QJsonObject &owner, const QJsonValue &list)
    {
        const QJsonObject data = list.toObject().value(u"data").toObject();
        const std::optional<double> total = listedNumber(data.value(u"totalItems"));
        const std::optional<double> count =
            total ? total : listedNumber(owner.value(u"photoCount"));
        // Below 1e15 a double still holds each whole number exactly and the cast to qint64 cannot
        // overflow. A count outside the range leaves the old value, so a later list may still
        // supply it.
        if (count && *count >= 0 && *count < 1e15)
            m_model.galleryPhotoCount = qint64(*count);
        const QJsonValue fetchedEnd = data.value(u"fetchedEnd");
        if (fetchedEnd.isBool())
            m_model.listedToEnd = fetchedEnd.toBool();
    }

    // Both references must outlive the walk, which writes straight into the caller's model.
    const QUrl &m_page;
    const QString m_scheme; // asked once: the page's sizes are many
    PageModel &m_model;
};

// Where each photo id first stands in the model's text: the JSON classes keep no key order.
QHash<quint64, qsizetype> firstPositions(QByteArrayView json)
{
    static constexpr QByteArrayView IdKey("\"id\":");
    QHash<quint64, qsizetype> positions;
    for (qsizetype at = json.indexOf(IdKey); at >= 0; at = json.indexOf(IdKey, at + 1)) {
        qsizetype digit = at + IdKey.size();
        if (digit < json.size() && json[digit] == '"')
            ++digit;
        quint64 id = 0;
        qsizetype digits = 0;
        // Nineteen digits at most, since 9999999999999999999 still fits a quint64 and a twentieth
        // digit could overflow it.
        for (; digit < json.size() && json[digit] >= '0' && json[digit] <= '9' && digits < 19;
             ++digit, ++digits)
            id = id * 10 + quint64(json[digit] - '0');
        // The smallest offset is kept: an id met at 10 and again at 300 stays at 10.
        if (digits > 0)
            positions.insert(id, qMin(positions.value(id, at), at));
    }
    return positions;
}

} // namespace

bool isModelLine(QStringView line)
{
    return line.contains(ModelMarker);
}

std::optional<PageModel> scanModelLine(QStringView line, const QUrl &page)
{
    const qsizetype marker = line.indexOf(ModelMarker);
    if (marker < 0)
        return std::nullopt;
    const qsizetype begin = line.indexOf(u'{', marker);
    const qsizetype end = line.lastIndexOf(u'}');
    // The text has end - begin + 1 characters, so >= lets through MaxModelCharacters at most: with
    // begin 10 and end 19 it is 10 characters long, though the difference is 9.
    if (begin < 0 || end < begin || end - begin >= MaxModelCharacters)
        return std::nullopt;
    const QByteArray json = line.mid(begin, end - begin + 1).toUtf8();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;

    PageModel model;
    ModelWalk(page, model).visit(document.object());
    const QHash<quint64, qsizetype> positions = firstPositions(json);
    // An id without a position gets json.size(), which is past each real offset, so its photo goes
    // last; the stable sort keeps such photos in the order of the walk.
    std::stable_sort(model.photos.begin(), model.photos.end(),
                     [&positions, &json](const ListedPhoto &a, const ListedPhoto &b) {
                         return positions.value(a.id, json.size()) <
                                positions.value(b.id, json.size());
                     });
    return model;
}

} // namespace Shutterhoard
