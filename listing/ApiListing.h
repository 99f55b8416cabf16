#pragma once

#include "ApiAnswer.h"
#include "GalleryIdentity.h"
#include "UploadWindows.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace Shutterhoard {

class JobView;
class PhotoList;
class PoliteRetrieval;

// Lists a whole gallery through the site's public REST API, with the key the site gives every
// visitor on its pages: the photos a page leaves out for the browser to fetch later. Each kind's
// method, subject and answer come from its row of the kinds' table. Calls go one at a time, at
// least a second apart, to the endpoint of the build's settings only; each ends with its
// callback, and a job that stopped hears nothing more of them.
class ApiListing final
{
public:
    enum class End {
        Listed,   // the listing ran to its end
        Failed,   // a call failed or its answer was unusable: the pages have to serve
        NotFound, // the one gallery of the list that the address names is not in it
    };

    // What the gallery's first page told.
    struct FirstPage
    {
        QString siteKey;
        QHash<QString, QString> memberNsids; // by path alias, case folded
    };

    using Ended = std::function<void(End)>;
    template <typename T> using Then = std::function<void(std::optional<T>)>;
    // Reads the gallery's first page again and gives the key it carries now (empty: none).
    using FreshKey = std::function<void(std::function<void(const QString &key)>)>;

    ApiListing(PoliteRetrieval &retrieval, JobView &view, QString endpoint, QString sitePrefix,
               FirstPage firstPage, FreshKey freshKey);
    Q_DISABLE_COPY_MOVE(ApiListing)

    // Offers every photo of the gallery at the address to the list, answer after answer, at
    // most MaxCalls of them; with a book, each photo's details go into it. listed runs after
    // each answer's photos are in the list. A search counted above what it lists is listed in
    // spans of upload times, each listed as far as the search goes.
    void list(const GalleryIdentity &gallery, const QString &galleryAddress, PhotoList &photos,
              DetailsBook *details, std::function<void()> listed, Ended ended);
    // The gallery's count as the last listing answer gave it (a search's whole count when it
    // is listed in spans); -1 before any.
    qint64 total() const { return m_total; }

    // The galleries a member's list names (albums, curated galleries, a tree of collections'
    // albums, or one collection's of the tree), each once, in the site's order; those listed
    // before a call failed stay.
    void listAlbums(const GalleryIdentity &member, QList<ListedAlbum> &albums, Ended ended);

    // The photo at every size the site gives of it.
    void photoSizes(const QString &photoId, Then<ListedPhoto> done);
    // What the site tells of the photo beside its sizes.
    void photoInfo(const QString &photoId, Then<PhotoDetails> done);
    // A video's streams, best first, as the site signs them now: none while the site has not
    // finished the video; nothing when the call failed or no stream may be fetched. Only
    // streams on origin (where the video's stills are) are taken.
    void videoStreams(const QString &videoId, const QString &secret, const QString &origin,
                      Then<QList<VideoStream>> done);
    // Every call from now on is a signed-in visitor's, with the csrf the page gave.
    void signIn(const QString &csrf) { m_csrf = csrf; }

    static constexpr int MaxCalls = 1000;
    static constexpr int PhotosPerCall = 500;

private:
    using Reader = std::function<ApiAnswer(QByteArrayView)>;
    using Parameters = QList<std::pair<QString, QString>>;

    // One listing under way.
    struct Listing
    {
        GalleryIdentity gallery;
        QString address;
        PhotoList *photos = nullptr;
        DetailsBook *details = nullptr;
        int callLimit = 0;
        Parameters parameters;
        Reader read;
        qint64 brought = 0;
        int calls = 0;
        std::optional<UploadWindows> windows; // a search too large to be listed at once
        std::size_t window = 0;               // the span being listed
        QSet<quint64> listed; // what it brought: the page's own photos may be among them
        bool lookedUp = false;
        std::function<void()> onListed;
        Ended ended;
    };
    using SharedListing = std::shared_ptr<Listing>;

    void listPage(const SharedListing &listing, int number);
    void takeListingPage(const SharedListing &listing, int number, const ApiAnswer &answer);
    void lookUpRefused(const SharedListing &listing, int number, int code);
    // Divides the search into spans of upload times, counting each, then lists them.
    void countWindows(const SharedListing &listing);
    // The next span's photos, or the listing's end after the last.
    void listNextWindow(const SharedListing &listing);
    Parameters windowParameters(const SharedListing &listing, std::size_t window) const;
    // A call to be made page after page.
    struct Call
    {
        QString method;
        Parameters parameters;
        Reader read;
        bool named = false; // it lists one gallery that the address names
    };
    void listAlbumPage(QList<ListedAlbum> &albums, const Call &list, int number,
                       std::shared_ptr<QSet<QString>> listed, Ended ended);

    void subjectOf(const GalleryIdentity &gallery, Then<Parameters> done);
    void subjectId(ListingSubject subject, const GalleryIdentity &gallery, Then<QString> done);
    void memberNsid(const QString &member, Then<QString> done);
    // The subject's id by the address of its page.
    void lookUpSubject(ListingSubject subject, const QString &pageAddress, Then<QString> done);
    // The answer of a call, after renewing an expired key once and waiting out a site that is
    // briefly unavailable: a success or the site's own failure; nothing when the call failed or
    // its answer was unreadable.
    void call(const QString &method, const Parameters &parameters, const Reader &read,
              Then<ApiAnswer> done, int waits = 0);
    void callOnce(const QString &method, const Parameters &parameters, const Reader &read,
                  Then<ApiAnswer> done);
    // One call at a time, at least a second from the end of one to the start of the next.
    void keepPace(std::function<void()> then);
    void callEnded();

    PoliteRetrieval &m_retrieval;
    JobView &m_view;
    const QString m_endpoint;
    const QString m_sitePrefix;
    const FirstPage m_firstPage;
    const FreshKey m_freshKey;
    QString m_key;
    QString m_csrf;
    bool m_keyRenewed = false;
    QElapsedTimer m_sinceCall;
    bool m_calling = false;
    std::deque<std::function<void()>> m_waiting; // calls that start after the one under way
    qint64 m_total = -1;
};

} // namespace Shutterhoard
