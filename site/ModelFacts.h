#pragma once

#include "PageModel.h"

#include <QJsonValue>
#include <QList>
#include <QString>

namespace Shutterhoard {

// The walk over a page's model (PageModel.cpp) gathers each object's facts; these put them into
// the model.

// What one object of the model says, gathered while its members go by.
struct ObjectFacts
{
    QJsonValue id;
    QJsonValue secret;
    QJsonValue media;
    QJsonValue title;
    QJsonValue description;
    QJsonValue licence;
    QJsonValue pathAlias;
    QJsonValue nsid;
    QJsonValue ownerNsid;
    QJsonValue photoCount;
    QJsonValue videoCount;
    QJsonValue ownTotalItems;
    QString registry;      // the registry whose entry the object is
    bool hasSizes = false; // "sizes": {"data": {...}}
    QList<ListedSize> sizes;
    QJsonValue totalItems;
    QJsonValue fetchedEnd;
};

// A photo entry is one photo: what it nests is not searched for more, so the photos found in it
// since photosBefore give way to it. False when the object has no photo id.
bool takePhoto(PageModel &model, const ObjectFacts &facts, qsizetype photosBefore,
               bool withDetails);

// A member's entry, or a photo's with its owner, pairs a path alias with an NSID.
void takeMember(PageModel &model, const ObjectFacts &facts);

// The first count of a registry's entries: its own totalItems, its list's, its photoCount; and
// its videoCount.
void takeCount(PageModel &model, const ObjectFacts &facts);

} // namespace Shutterhoard
