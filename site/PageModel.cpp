#include "PageModel.h"

#include "GoOnAsker.h"
#include "JsonCursor.h"
#include "LineMarker.h"
#include "ModelFacts.h"
#include "PhotoAddress.h"
#include "VideoStreams.h"

#include <QByteArrayView>
#include <QStringEncoder>

namespace Shutterhoard {

namespace {

constexpr LineMarker ModelMarker{u"modelExport:", 5}; // its E
constexpr int ObjectsBetweenClockReads = 256;
constexpr qsizetype ConversionPiece = 1024 * 1024;

// Photo entries sit at different paths on different page kinds: found by their shape (an id and
// sizes with addresses), not by their path, in one pass over the model's UTF-8 text, so they
// come in the order the page shows them.
class ModelWalk
{
public:
    ModelWalk(JsonCursor &json, const QUrl &page, PageModel &model, GoOnAsker &asker, bool details)
        : m_json(json)
        , m_page(page)
        , m_scheme(page.scheme())
        , m_model(model)
        , m_asker(asker)
        , m_details(details)
    {}

    // False when the model is no JSON object, or goOn said no.
    bool run()
    {
        if (!m_json.isObjectNext())
            return false;
        walkObject({}, {});
        return !m_stopped && m_json.endsWell();
    }

private:
    void walkValue()
    {
        if (m_json.isObjectNext()) {
            walkObject({}, {});
        } else if (m_json.isArrayNext()) {
            m_json.enterArray();
            while (!m_stopped && m_json.nextItem())
                walkValue();
        } else {
            m_json.skipValue();
        }
    }

    // A member's value when it is a scalar; a container is walked for what it holds.
    QJsonValue scalar()
    {
        if (m_json.isObjectNext() || m_json.isArrayNext()) {
            walkValue();
            return QJsonValue(QJsonValue::Undefined);
        }
        return m_json.readValue();
    }

    // itemOf: the object is an item of that registry's array, and its "data" the entry;
    // entryOf: the object is an entry of that registry.
    void walkObject(QByteArrayView itemOf, QByteArrayView entryOf)
    {
        if (!goesOn())
            return;
        ObjectFacts facts;
        facts.registry = QString::fromUtf8(entryOf);
        const qsizetype photosBefore = m_model.photos.size();
        m_json.enterObject();
        QByteArrayView key;
        while (!m_stopped && m_json.nextMember(key)) {
            if (key.endsWith("-models") && m_json.isArrayNext())
                walkRegistry(key);
            else if (key == "data" && !itemOf.isEmpty() && m_json.isObjectNext())
                walkObject({}, itemOf);
            else if (key == "_flickrModelRegistry")
                facts.registry = scalar().toString().left(64);
            else if (key == "totalItems")
                facts.ownTotalItems = scalar();
            else if (key == "id")
                facts.id = scalar();
            else if (key == "secret")
                facts.secret = scalar();
            else if (key == "media")
                facts.media = scalar();
            else if (m_details && key == "title")
                facts.title = scalar();
            else if (m_details && key == "description")
                facts.description = scalar();
            else if (m_details && key == "license")
                facts.licence = scalar();
            else if (key == "pathAlias")
                facts.pathAlias = scalar();
            else if (key == "nsid")
                facts.nsid = scalar();
            else if (key == "ownerNsid")
                facts.ownerNsid = scalar();
            else if (key == "photoCount")
                facts.photoCount = scalar();
            else if (key == "videoCount")
                facts.videoCount = scalar();
            else if (key == "sizes" && m_json.isObjectNext())
                walkSizes(facts);
            else if (key.endsWith("PageList") && m_json.isObjectNext())
                walkPageList(facts);
            else
                walkValue();
        }
        takeMember(m_model, facts);
        if (facts.hasSizes && takePhoto(m_model, facts, photosBefore, m_details))
            return;
        takeCount(m_model, facts);
    }

    void walkRegistry(QByteArrayView registry)
    {
        m_json.enterArray();
        while (!m_stopped && m_json.nextItem()) {
            if (m_json.isObjectNext())
                walkObject(registry, {});
            else
                walkValue();
        }
    }

    // The model wraps entries as {"data": {...}}: each member of the data object goes to take,
    // the rest is walked. True when the wrapper held a data object.
    template <typename Take> bool walkDataOf(Take take)
    {
        bool data = false;
        m_json.enterObject();
        QByteArrayView key;
        while (!m_stopped && m_json.nextMember(key)) {
            if (key != "data" || !m_json.isObjectNext()) {
                walkValue();
                continue;
            }
            data = true;
            m_json.enterObject();
            QByteArrayView dataKey;
            while (!m_stopped && m_json.nextMember(dataKey))
                take(dataKey);
        }
        return data;
    }

    void walkSizes(ObjectFacts &facts)
    {
        facts.hasSizes |= walkDataOf([&](QByteArrayView sizeKey) {
            const bool original = sizeKey == "o";
            if (m_json.isObjectNext())
                readSize(facts, original);
            else
                m_json.skipValue();
        });
    }

    // A size entry is {"data": {"url": ..., "width": ..., "height": ...}} or the inner object.
    void readSize(ObjectFacts &facts, bool original)
    {
        QString url;
        double width = 0;
        double height = 0;
        const auto readFields = [&](const auto &self) -> void {
            m_json.enterObject();
            QByteArrayView key;
            while (m_json.nextMember(key)) {
                if (key == "data" && m_json.isObjectNext())
                    self(self);
                else if (key == "url")
                    url = m_json.readText();
                else if (key == "width")
                    width = m_json.readNumber().value_or(0);
                else if (key == "height")
                    height = m_json.readNumber().value_or(0);
                else
                    m_json.skipValue();
            }
        };
        readFields(readFields);
        if (url.isEmpty() || url.size() > MaxPhotoAddressLength)
            return;
        // The site writes its sizes protocol-relative: resolved without a general URL parse.
        const QString address =
            url.startsWith(u"//") ? m_scheme + u':' + url : resolvePhotoAddress(url, m_page);
        if (isWebAddress(address) && address.size() <= MaxPhotoAddressLength)
            facts.sizes.append({address, width, height, original});
    }

    // An album's list gives its totalItems and whether it was fetched to its end.
    void walkPageList(ObjectFacts &facts)
    {
        walkDataOf([&](QByteArrayView key) {
            if (key == "totalItems")
                facts.totalItems = scalar();
            else if (key == "fetchedEnd")
                facts.fetchedEnd = scalar();
            else
                walkValue(); // the list's own photo entries
        });
    }

    // A long model asks whether it is still wanted every few dozen milliseconds.
    bool goesOn()
    {
        if (m_stopped)
            return false;
        if (++m_objects % ObjectsBetweenClockReads == 0)
            m_stopped = !m_asker.goesOn();
        return !m_stopped;
    }

    JsonCursor &m_json;
    const QUrl &m_page;
    const QString m_scheme; // asked once: the page's sizes are many
    PageModel &m_model;
    GoOnAsker &m_asker;
    const bool m_details;
    int m_objects = 0;
    bool m_stopped = false;
};

} // namespace

bool isModelLine(QStringView line)
{
    return ModelMarker.in(line) >= 0;
}

std::optional<PageModel> scanModelLine(QStringView line, const QUrl &page,
                                       const std::function<bool()> &goOn, bool details)
{
    const qsizetype marker = ModelMarker.in(line);
    if (marker < 0 || line.size() > MaxPageLineCharacters)
        return std::nullopt;
    const qsizetype begin = line.indexOf(u'{', marker);
    const qsizetype end = line.lastIndexOf(u'}');
    if (begin < 0 || end < begin || end - begin >= MaxModelCharacters)
        return std::nullopt;
    // Converted piece by piece: a model at its cap takes a while, and the window answers meanwhile.
    const QStringView text = line.mid(begin, end - begin + 1);
    GoOnAsker asker(goOn);
    QStringEncoder toUtf8(QStringEncoder::Utf8);
    QByteArray json;
    for (qsizetype at = 0; at < text.size(); at += ConversionPiece) {
        json += toUtf8(text.mid(at, qMin(ConversionPiece, text.size() - at)));
        if (!asker.goesOn())
            return std::nullopt;
    }

    PageModel model;
    JsonCursor cursor(json);
    if (!ModelWalk(cursor, page, model, asker, details).run())
        return std::nullopt;
    return model;
}

} // namespace Shutterhoard
