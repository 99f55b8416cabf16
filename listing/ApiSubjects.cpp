// The subjects of the site's API calls: the ids a listing method takes, from the address, the
// first page, or the site's lookups by a page's address.
#include "ApiListing.h"

#include "JobLog.h"

#include <QUrl>

namespace Shutterhoard {

namespace {

// The lookup that finds a subject's id by its page.
std::pair<QString, Lookup> lookupOf(ListingSubject subject)
{
    // A subject without a lookup of its own falls to the member lookup, so a new kind of page
    // needs its own case here.
    switch (subject) {
    case ListingSubject::Group:
        return {QStringLiteral("flickr.urls.lookupGroup"), Lookup::Group};
    case ListingSubject::Gallery:
        return {QStringLiteral("flickr.urls.lookupGallery"), Lookup::Gallery};
    default:
        return {QStringLiteral("flickr.urls.lookupUser"), Lookup::Member};
    }
}

} // namespace

// The second subject is asked for only once the first is settled, so a failed first lookup costs
// no second call. A gallery with a subject and tags ends up as the subject's id, then "tags", then
// the gallery's own parameters.
void ApiListing::subjectOf(const GalleryIdentity &gallery, Then<Parameters> done)
{
    // The parameters, once the subjects are known; nothing when one is needed and unknown.
    subjectId(gallery.rule().subject, gallery, [this, gallery, done](std::optional<QString> first) {
        const GalleryKindRule &rule = gallery.rule();
        // An empty answer has two meanings: for None no id is needed and the listing goes on, for
        // any other subject the id was not found and the whole listing gets no parameters.
        if (rule.subject != ListingSubject::None && !first) {
            done(std::nullopt);
            return;
        }
        subjectId(rule.secondSubject, gallery,
                  [&rule, gallery, first, done](std::optional<QString> second) {
                      if (rule.secondSubject != ListingSubject::None && !second) {
                          done(std::nullopt);
                          return;
                      }
                      Parameters parameters;
                      if (first)
                          parameters.append({rule.parameter.toString(), *first});
                      // An empty second id is left out instead of being sent as an empty
                      // parameter; the first id is passed on as it came.
                      if (second && !second->isEmpty())
                          parameters.append({rule.secondParameter.toString(), *second});
                      if (rule.withTags)
                          parameters.append({QStringLiteral("tags"), gallery.tag});
                      done(parameters + gallery.parameters);
                  });
    });
}

// Ids already in the address are handed to done before this returns, while others may have to wait
// for a call, so callers must put all that follows into done.
void ApiListing::subjectId(ListingSubject subject, const GalleryIdentity &gallery,
                           Then<QString> done)
{
    switch (subject) {
    case ListingSubject::None:
        done(std::nullopt);
        break;
    case ListingSubject::Album:
        done(gallery.albumId);
        break;
    case ListingSubject::Member:
        memberNsid(gallery.member, std::move(done));
        break;
    case ListingSubject::Gallery:
        done(gallery.galleryId);
        break;
    case ListingSubject::Group:
        // The address may name a group by its id, which needs no call; otherwise the group's page
        // address is rebuilt, "groups/name/" after the site's prefix, and looked up.
        if (isNsid(gallery.group))
            done(gallery.group);
        else
            lookUpSubject(subject, m_sitePrefix + QStringLiteral("groups/") + gallery.group + u'/',
                          std::move(done));
        break;
    case ListingSubject::Photo:
        done(gallery.photoId);
        break;
    }
}

// Tries the sources that cost no call first: the address itself, then the ids the first page gave,
// and the site's lookup last.
void ApiListing::memberNsid(const QString &member, Then<QString> done)
{
    // An address may write "@" as "%40": "123%40N01" is tested, and handed on, as "123@N01".
    if (const QString decoded = QUrl::fromPercentEncoding(member.toUtf8()); isNsid(decoded)) {
        qCDebug(jobLog).noquote() << "member" << member << ": the address's NSID";
        done(decoded);
        return;
    }
    // Names are matched without regard to case, which works only while the keys of memberNsids are
    // case-folded too. A name not in the table gives an empty string, and so goes on to the
    // lookup.
    const QString known = m_firstPage.memberNsids.value(member.toCaseFolded());
    if (!known.isEmpty()) {
        qCDebug(jobLog).noquote() << "member" << member << ": NSID" << known << "from the page";
        done(known);
        return;
    }
    lookUpSubject(ListingSubject::Member, m_sitePrefix + QStringLiteral("photos/") + member + u'/',
                  std::move(done));
}

void ApiListing::lookUpSubject(ListingSubject subject, const QString &url, Then<QString> done)
{
    // Named apart: a structured binding cannot be captured in C++17.
    const std::pair<QString, Lookup> found = lookupOf(subject);
    const QString method = found.first;
    const Lookup lookup = found.second;
    call(
        method, {{QStringLiteral("url"), url}},
        [lookup](QByteArrayView bytes) { return readLookupAnswer(bytes, lookup); },
        [method, url, done = std::move(done)](std::optional<ApiAnswer> answer) {
            // A call without an answer and an answer that is not Ok both end as no id, which
            // subjectOf turns into no parameters.
            if (!answer || answer->stat != ApiAnswer::Stat::Ok) {
                done(std::nullopt);
                return;
            }
            qCDebug(jobLog).noquote() << method << url << ":" << answer->id;
            done(answer->id);
        });
}

} // namespace Shutterhoard
