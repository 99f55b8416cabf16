/*
 * Harvests a page's photos, and its site key where wanted, in one task, then hands the results on
 * in a second function.
 */
#include "PageHarvesting.h"

#include "GalleryIdentity.h"
#include "JobContext.h"
#include "PoliteRetrieval.h"
#include "RequestCheck.h"
#include "SiteSession.h"

namespace Shutterhoard {

namespace {

struct PageWithKey
{
    HarvestedPage page;
    QString siteKey;
};

} // namespace

void harvestOffThread(JobContext &job, QStringList lines, const QString &address, bool tagListing,
                      bool keyWanted, std::function<void(HarvestedPage)> harvested)
{
    // Settled once before the task starts, so both functions below act on the same answer.
    keyWanted = keyWanted && job.site.wantsKey();
    job.retrieval.offThread<PageWithKey>(
        [lines = std::move(lines), tagListing, address, details = job.request.details, keyWanted,
         goOn = job.retrieval.goesOn()] {
            PageWithKey read;
            read.page.harvest =
                harvestPage(lines, tagListing, address, read.page.photos, goOn, details);
            if (keyWanted)
                read.siteKey = scanSiteKey(lines);
            return read;
        },
        [&job, keyWanted, address, harvested = std::move(harvested)](PageWithKey read) {
            // The key must reach the session before harvested runs, which may ask the session for
            // its API at once, as saveAlbums does.
            if (keyWanted)
                job.site.takeKey(read.siteKey, address);
            harvested(std::move(read.page));
        });
}

} // namespace Shutterhoard
