#pragma once

#include "PhotoHarvest.h"
#include "PhotoList.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace Shutterhoard {

struct JobContext;

// A page's harvest, made off the window's thread into a list of its own.
struct HarvestedPage
{
    PageHarvest harvest;
    PhotoList photos;
};

// A page of a million characters takes its time: it is harvested on another thread while the
// window answers and the photos listed so far go on. keyWanted: the site's key is looked for on
// the page too, where the job still wants one, and kept for the API's listing.
void harvestOffThread(JobContext &job, QStringList lines, const QString &address, bool tagListing,
                      bool keyWanted, std::function<void(HarvestedPage)> harvested);

} // namespace Shutterhoard
