#pragma once

#include "ApiAnswer.h"
#include "GalleryIdentity.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace Shutterhoard {

class JobView;
class PhotoList;
class PoliteRetrieval;

// Lists a whole gallery through the site's public REST API, with the key the site gives every
// visitor on its pages: the photos a page leaves out for the browser to fetch later. Each kind's
// method, subject and answer come from its row of the kinds' table. Calls go one at a time, at
// least a second apart, to the endpoint of the build's settings only.
class ApiListing final
{
public:
    enum class End {
        Listed,  // the listing ran to its end
        Failed,  // a call failed or its answer was unusable: the pages have to serve
        Stopped, // Stop, or the program quits
    };

    // What the gallery's first page told.
    struct FirstPage
    {
        QString siteKey;
        QHash<QString, QString> memberNsids; // by path alias, case folded
    };

    // freshKey reads the gallery's first page again and gives the key it carries now.
    ApiListing(PoliteRetrieval &retrieval, JobView &view, QString endpoint, QString sitePrefix,
               FirstPage firstPage, std::function<QString()> freshKey);
    Q_DISABLE_COPY_MOVE(ApiListing)

    // Offers every photo of the gallery at the address to the list, page after page, at most
    // pageLimit pages (fewer where the method lists no further).
    End list(const GalleryIdentity &gallery, const QString &galleryAddress, PhotoList &photos,
             int pageLimit);
    // The gallery's count as the last listing answer gave it; -1 before any.
    qint64 total() const { return m_total; }

    // A member's albums, each once, in the site's order; those listed before a call failed stay.
    End listAlbums(const GalleryIdentity &member, QList<ListedAlbum> &albums, int pageLimit);

    // The photo at every size the site gives of it.
    std::optional<ListedPhoto> photoSizes(const QString &photoId);

    static constexpr int PhotosPerCall = 500;

private:
    using Reader = std::function<ApiAnswer(QByteArrayView)>;
    using Parameters = QList<std::pair<QString, QString>>;

    std::optional<Parameters> subjectOf(const GalleryIdentity &gallery);
    std::optional<QString> memberNsid(const QString &member);
    std::optional<QString> lookUp(const QString &method, const QString &url, Lookup lookup);
    std::optional<ApiAnswer> listingPage(const GalleryIdentity &gallery,
                                         const QString &galleryAddress, Parameters &parameters,
                                         int number, const Reader &read);
    // The answer of a call, after renewing an expired key once and waiting out a site that is
    // briefly unavailable: a success or the site's own failure; nothing when the call failed,
    // its answer was unreadable or Stop ended it.
    std::optional<ApiAnswer> call(const QString &method, const Parameters &parameters,
                                  const Reader &read);
    std::optional<ApiAnswer> callOnce(const QString &method, const Parameters &parameters,
                                      const Reader &read);
    bool keepPace();
    End failedOrStopped() const;
    bool stopped() const;

    PoliteRetrieval &m_retrieval;
    JobView &m_view;
    const QString m_endpoint;
    const QString m_sitePrefix;
    const FirstPage m_firstPage;
    const std::function<QString()> m_freshKey;
    QString m_key;
    bool m_keyRenewed = false;
    QElapsedTimer m_sinceCall;
    qint64 m_total = -1;
};

} // namespace Shutterhoard
