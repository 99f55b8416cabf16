#include "GallerySave.h"

#include "GalleryAddress.h"
#include "JobContext.h"
#include "JobLog.h"
#include "JobTexts.h"
#include "JobView.h"
#include "PageHarvesting.h"
#include "PhotoSaver.h"
#include "PoliteRetrieval.h"
#include "RequestCheck.h"
#include "Settings.h"
#include "SiteSession.h"

namespace Shutterhoard {

namespace {

constexpr int AllPagesLimit = 1000;

} // namespace

GallerySave::GallerySave(JobContext &job, GalleryIdentity gallery, QString address, QString folder,
                         bool tagListing, Ended ended, QObject *parent)
    : JobPart(parent)
    , m_job(job)
    , m_gallery(std::move(gallery))
    , m_address(std::move(address))
    , m_folder(std::move(folder))
    , m_tagListing(tagListing)
    , m_ended(std::move(ended))
{}

GallerySave::~GallerySave() = default;

void GallerySave::cancel()
{
    if (m_saver)
        m_saver->cancel();
}

void GallerySave::walkFromFirstPage(std::optional<QStringList> firstPage)
{
    m_firstPage = std::move(firstPage);
    startSaving();
    walkPages([this](Walk walk) {
        switch (walk) {
        case Walk::FirstPageUnread:
            m_ended(End::FirstPageUnread);
            break;
        case Walk::NoPhotos:
            m_ended(End::NoPhotos);
            break;
        case Walk::Photos:
            m_saver->listingEnded();
            break;
        }
    });
}

void GallerySave::listFromApi()
{
    m_apiTried = true;
    startSaving();
    m_saver->holdForDetails(m_job.request.details);
    m_job.site.api()->list(
        m_gallery, m_address, m_photos, m_job.request.details ? &m_details : nullptr,
        [this](qint64 total) { apiAnswered(total); },
        [this](ApiListing::End end, qint64 total) { apiListed(end, total); });
}

void GallerySave::apiListed(ApiListing::End end, qint64 total)
{
    m_count = total;
    m_apiFailed = end == ApiListing::End::Failed;
    settleDetails();
    if (!m_apiFailed && m_photos.size() >= m_count) {
        m_saver->listingEnded();
        return;
    }
    // Listed in part, or not at all: its pages serve as any gallery's.
    walkPages([this](Walk) {
        if (m_apiFailed && m_photos.isEmpty())
            m_ended(End::NoPhotos); // neither the API nor a page lists it
        else
            m_saver->listingEnded();
    });
}

// Page after page, each read once its predecessor and the API's listing are over; every photo
// a page or an answer lists goes to the saver at once.
void GallerySave::walkPages(std::function<void(Walk)> ended)
{
    m_walkEnded = std::move(ended);
    walkPage(1);
}

void GallerySave::walkPage(int page)
{
    if (page > (m_job.request.onePage ? 1 : AllPagesLimit)) {
        walkEnded();
        return;
    }
    const QString address = pageAddress(m_address, page);
    const auto harvested = [this, page, address](const HarvestedPage &harvestedPage) {
        takePage(page, address, harvestedPage);
    };
    if (page == 1 && m_firstPage) {
        harvestOffThread(m_job, *std::exchange(m_firstPage, std::nullopt), address, m_tagListing,
                         true, harvested);
        return;
    }
    m_job.retrieval.readPage(address, [this, page, address, harvested](ReadOutcome read) {
        if (!read.ok) {
            if (page == 1)
                m_walkEnded(Walk::FirstPageUnread);
            else
                walkEnded();
            return;
        }
        m_job.site.settleSignIn(read);
        harvestOffThread(m_job, std::move(read.lines), address, m_tagListing, page == 1, harvested);
    });
}

void GallerySave::takePage(int page, const QString &address, const HarvestedPage &harvested)
{
    if (page > 1)
        m_job.view.addLog(JobTexts::readingPage(page));
    const PageHarvest &harvest = harvested.harvest;
    const qsizetype added = m_photos.offerAll(harvested.photos);
    const ModelEntryCount own = harvest.counts.value(m_gallery.rule().countEntry.toString());
    // After the first page the site's API lists the rest, and names what each photo is.
    ApiListing *const api = page == 1 && !m_job.request.onePage ? restListing(harvest) : nullptr;
    if (api && own.videos != 0)
        m_saver->holdForMedia(true); // the page's own videos would go as their stills
    takeModelDetails(harvest);
    if (page > 1 || m_job.request.onePage || m_apiTried)
        settleDetails(); // no listing of the API is to come for these
    else
        m_saver->holdForDetails(m_job.request.details); // until the API has told its details
    qCDebug(jobLog).noquote() << "page" << page << address << ":" << harvest.newFromMarkers
                              << "from markers," << harvest.newFromModel << "of" << harvest.inModel
                              << "in the model," << harvest.newFromThumbnails << "of"
                              << harvest.inThumbnails << "thumbnails," << added
                              << "new; gallery count" << own.count;
    if (m_count < 0)
        m_count = own.count;
    expectCount();
    m_saver->listed();
    const auto next = [this, page, added] {
        if (added == 0)
            walkEnded();
        else
            walkPage(page + 1);
    };
    if (page > 1 || m_job.request.onePage) {
        next();
        return;
    }
    listRest(api, [this, next](ApiListing::End listing) {
        // No later page can add to a whole listing; one that ends short of the gallery's count
        // leaves the rest to the pages.
        if (listing == ApiListing::End::Listed && m_photos.size() >= m_count)
            walkEnded();
        else
            next();
    });
}

void GallerySave::walkEnded()
{
    m_walkEnded(m_photos.isEmpty() ? Walk::NoPhotos : Walk::Photos);
}

ApiListing *GallerySave::restListing(const PageHarvest &firstPage)
{
    const GalleryKindRule &rule = m_gallery.rule();
    const ModelEntryCount own = firstPage.counts.value(rule.countEntry.toString());
    // Only a model that says plainly that it listed the whole gallery, and no video in it,
    // spares the API, and only when the photos' details are not wanted: the API's tell more.
    const bool listedWhole = own.listedToEnd.value_or(false) && own.count == m_photos.size() &&
                             own.videos <= 0 && !m_job.request.details;
    return listedWhole || m_apiTried || rule.method.isEmpty()
               ? nullptr
               : m_job.site.api(firstPage.memberNsids, m_address);
}

void GallerySave::listRest(ApiListing *api, ApiListing::Ended ended)
{
    if (!api) {
        settleDetails();
        ended(ApiListing::End::Failed); // the pages are all there is
        return;
    }
    m_apiTried = true;
    m_saver->holdForDetails(m_job.request.details);
    api->list(
        m_gallery, m_address, m_photos, m_job.request.details ? &m_details : nullptr,
        [this](qint64 total) {
            m_saver->holdForMedia(false); // its first answer has named them
            apiAnswered(total);
        },
        [this, ended](ApiListing::End end, qint64 total) {
            // The larger of the page's count and the API's: a listing short of either is no
            // whole one.
            m_apiCount = total;
            m_count = qMax(m_count, total);
            m_saver->holdForMedia(false);
            settleDetails();
            ended(end);
        });
}

void GallerySave::apiAnswered(qint64 total)
{
    m_apiCount = total;
    expectCount();
    m_saver->listed();
}

// A photo's model gives its title, description and licence; an answer of the API, which tells
// more, takes their place.
void GallerySave::takeModelDetails(const PageHarvest &harvest)
{
    if (!m_job.request.details)
        return;
    for (auto photo = harvest.details.cbegin(); photo != harvest.details.cend(); ++photo) {
        if (!m_pageDetails.contains(photo.key()))
            m_pageDetails.insert(photo.key(), photo.value());
    }
}

void GallerySave::settleDetails()
{
    if (!m_job.request.details)
        return;
    for (auto photo = m_pageDetails.cbegin(); photo != m_pageDetails.cend(); ++photo) {
        if (!m_details.contains(photo.key()))
            m_details.insert(photo.key(), photo.value());
    }
    m_pageDetails.clear();
    m_saver->holdForDetails(false);
}

void GallerySave::startSaving()
{
    m_saver = std::make_unique<PhotoSaver>(
        m_job, m_photos, m_folder, m_job.request.details ? &m_details : nullptr, m_gallery.member,
        [this](bool whole) { savingEnded(whole); });
    m_saver->listed();
}

void GallerySave::savingEnded(bool whole)
{
    if (!whole) {
        m_ended(End::Stopped);
        return;
    }
    // The site may list fewer photos on its pages than the gallery holds, and may not have
    // finished some of its videos.
    const qint64 listed =
        m_job.request.onePage ? m_photos.size() : qMax<qint64>(m_count, m_photos.size());
    const qsizetype found = m_photos.size() - m_saver->videosNotReady();
    if (listed > found)
        m_job.view.addLog(JobTexts::found(found, listed));
    m_ended(End::Saved);
}

void GallerySave::expectCount()
{
    if (m_job.request.onePage)
        return;
    m_saver->expect(qMax(m_count, m_apiCount));
}

} // namespace Shutterhoard
