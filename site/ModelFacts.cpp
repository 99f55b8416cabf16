/*
 * Turns the facts gathered from one object of the model into entries of PageModel. The walk offers
 * an object to takeMember first, then to takePhoto if it has sizes; takeCount gets what takePhoto
 * did not claim. Numbers may come as JSON numbers or as texts, and one that is out of range or not
 * whole leaves its field unset.
 */
#include "ModelFacts.h"

#include "GalleryIdentity.h"
#include "VideoStreams.h"

namespace Shutterhoard {

namespace {

// The model's texts are percent-encoded UTF-8.
PhotoDetails detailsOf(const ObjectFacts &facts)
{
    const auto decoded = [](const QJsonValue &text) {
        return QUrl::fromPercentEncoding(text.toString().toUtf8());
    };
    PhotoDetails details;
    details.title = decoded(facts.title);
    details.description = decoded(facts.description);
    const std::optional<double> licence = listedNumber(facts.licence);
    // The range is tested before the cast, which keeps the cast defined; 4.5 fails the last test,
    // as 4.5 is not 4.
    if (licence && *licence >= 0 && *licence < 1000 && *licence == qint64(*licence))
        details.licence = int(*licence);
    return details;
}

// A whole number from 0 to MaxModelCount, or -1.
qint64 countOf(const QJsonValue &value)
{
    const std::optional<double> count = listedNumber(value);
    return count && *count >= 0 && *count <= double(MaxModelCount) &&
                   *count == double(qint64(*count))
               ? qint64(*count)
               : -1;
}

} // namespace

bool takePhoto(PageModel &model, const ObjectFacts &facts, qsizetype photosBefore, bool withDetails)
{
    const QString id = listedId(facts.id);
    if (id.isEmpty())
        return false;
    // The details are cut to the same length as the photos, so that an index means the same photo
    // in both lists.
    model.photos.resize(photosBefore);
    if (withDetails)
        model.details.resize(photosBefore);
    // An id without a usable size adds nothing but still returns true: the nested photos stay
    // dropped and the object is not counted.
    if (std::optional<ListedPhoto> photo = listedPhoto(id, facts.secret.toString(), facts.sizes)) {
        photo->media = listedMedia(facts.media);
        model.photos.append(std::move(*photo));
        if (withDetails)
            model.details.append(detailsOf(facts));
    }
    return true;
}

void takeMember(PageModel &model, const ObjectFacts &facts)
{
    const QString alias = facts.pathAlias.toString();
    if (alias.isEmpty() || alias.size() > 64)
        return;
    // The first value that passes isNsid wins; a later object with the same alias replaces the
    // pair.
    for (const QJsonValue &value : {facts.nsid, facts.ownerNsid, facts.id}) {
        const QString nsid = value.toString();
        if (isNsid(nsid)) {
            model.memberNsids.insert(alias.toCaseFolded(), nsid);
            return;
        }
    }
}

void takeCount(PageModel &model, const ObjectFacts &facts)
{
    if (facts.registry.isEmpty() || model.counts.contains(facts.registry))
        return;
    ModelEntryCount entry;
    for (const QJsonValue &value : {facts.ownTotalItems, facts.totalItems, facts.photoCount}) {
        // A count of 0 is an answer too and ends the search; only -1 moves on to the next value.
        entry.count = countOf(value);
        if (entry.count >= 0)
            break;
    }
    entry.videos = countOf(facts.videoCount);
    if (facts.fetchedEnd.isBool())
        entry.listedToEnd = facts.fetchedEnd.toBool();
    // An entry that says nothing is not stored, so a later one of the same registry can still be
    // taken.
    if (entry.count >= 0 || entry.videos >= 0 || entry.listedToEnd)
        model.counts.insert(facts.registry, entry);
}

} // namespace Shutterhoard
