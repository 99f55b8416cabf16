#pragma once

#include "ApiListing.h"
#include "GalleryIdentity.h"
#include "JobSteps.h"
#include "JobSummary.h"
#include "OverwriteConsent.h"
#include "PhotoHarvest.h"
#include "PhotoList.h"
#include "PoliteRetrieval.h"
#include "RequestCheck.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>

namespace Shutterhoard {

class JobView;
class PhotoFiles;
class PhotoSaver;
class Retrieval;
struct Settings;

// One press of Download, for a request that passed its checks, run as events: follows a short
// link, settles the gallery address, lists every photo of the gallery (its pages and the site's
// API) and saves each as soon as it is listed; a member's albums each into a folder of its own.
class DownloadJob final : public QObject
{
    Q_OBJECT

public:
    static constexpr int AllPagesLimit = 1000;

    // waitSecond: how long a second of a wait for a site that asks to slow down lasts.
    DownloadJob(JobView &view, Retrieval &retrieval, const PhotoFiles &files,
                const Settings &settings,
                std::chrono::milliseconds waitSecond = std::chrono::seconds(1),
                QObject *parent = nullptr);
    ~DownloadJob() override;
    Q_DISABLE_COPY_MOVE(DownloadJob)

    // Begins the job with the front end's controls locked, and returns; finished follows once.
    void start(const JobRequest &request);
    // Ends the job under way at once: its transfers cancelled, nothing left in the folder, no
    // Done. The controls are unlocked again on every way out.
    void stop();
    bool isRunning() const { return m_running; }

Q_SIGNALS:
    void finished(const Shutterhoard::JobSummary &summary);

private:
    // How the walk of one gallery's pages ended.
    enum class Walk { Photos, NoPhotos, FirstPageUnread };
    // A page's harvest, made off the window's thread into a list of its own.
    struct HarvestedPage
    {
        PageHarvest harvest;
        PhotoList photos;
        QString siteKey; // when it was wanted
    };

    void begin();
    void readGivenAddress(const QString &address);
    void resolveGalleryAddress(const QString &address);
    void saveGallery();
    void walkPages(std::function<void(Walk)> ended);
    void walkPage(int page);
    void takePage(int page, const QString &address, const HarvestedPage &harvested);
    void walkEnded();
    // The lines of the page just read; the first page that tells whether the site took the
    // sign-in settles it.
    void takePageLines();
    // After the first page: the photos it leaves out, through the site's API when it can.
    void listRest(const PageHarvest &firstPage, ApiListing::Ended ended);
    ApiListing *apiListing(const QHash<QString, QString> &memberNsids);
    // keyWanted: the site's key is to be read from the page too.
    void harvest(const QString &address, bool tagListing, bool keyWanted,
                 std::function<void(HarvestedPage)> harvested);
    void saveSinglePhoto();
    void saveListedPhoto(const PhotoList &shown);
    void takeModelDetails(const PageHarvest &harvest);
    // The models' details join those of the API where it told none, and the photos held for
    // them go on.
    void settleDetails();
    void saveAlbums();
    void albumsListed(ApiListing::End end);
    void saveAlbum(qsizetype index);
    // Saves the photos as they are listed into the folder; once the last has ended, tells what
    // the gallery's count says is missing and goes on with then.
    void startSaving(const QString &folder, std::function<void()> then);
    void expectCount();
    void finish();
    void endWith(const QString &message);
    void fail(const QString &why);
    void end();

    JobView &m_view;
    const JobSteps m_steps;
    PoliteRetrieval m_retrieval;
    const PhotoFiles &m_files;
    const Settings &m_settings;
    OverwriteConsent m_consent;
    std::unique_ptr<PhotoSaver> m_saver;
    bool m_running = false;

    JobRequest m_request;
    JobSummary m_summary;
    bool m_tagListing = false;
    int m_pageLimit = AllPagesLimit;
    QString m_galleryAddress;
    GalleryIdentity m_gallery;
    qint64 m_galleryPhotoCount = -1;
    bool m_apiTried = false; // the site's API listed this gallery already, or tried to
    QStringList m_pageLines;
    QString m_siteKey; // of the page the API's listing is made from
    QString m_csrf;    // what a signed-in visitor's calls carry
    bool m_signInChecked = false;
    // Where the page the lines hold was read, while they hold the given address's (or the page a
    // short link led to); empty once the walk reads its own.
    QString m_readAddress;
    PhotoList m_photos;
    DetailsBook m_details;     // with the request's details: what the listings told of the photos
    DetailsBook m_pageDetails; // what the pages' models told, until the API has had its say
    std::function<void(Walk)> m_walkEnded;
    QList<ListedAlbum> m_albums;
    QSet<QString> m_albumFolders; // case folded
    QString m_member;
    std::unique_ptr<ApiListing> m_api;
};

} // namespace Shutterhoard
