#pragma once

#include <QByteArrayView>
#include <QStringView>

#include <array>

namespace Shutterhoard {

// What a gallery address names. Each kind is one row of the table below.
enum class GalleryKind {
    Other, // nothing the table knows: its pages only
    Photostream,
    Album,
    MemberAlbums, // a member's albums, each saved into a folder of its own
    Favourites,
    MemberTag,
    SiteTag,
    CuratedGallery,
    GroupPool,
    SinglePhoto,
};

// What the address carries that the listing method takes as its subject.
enum class ListingSubject {
    None,
    Album,   // the album id of the address
    Member,  // the member's NSID: the address's own, the page's, or looked up by the member's page
    Gallery, // the gallery id of the address; looked up by the gallery's page when refused
    Group,   // the group's NSID: the address's own, or looked up by the group's page
    Photo,   // the photo id of the address
};

// One kind of gallery: how its address is recognised, how the site's API lists it and which
// entry of a page's model counts it.
struct GalleryKindRule
{
    GalleryKind kind = GalleryKind::Other;
    // Path patterns after the site prefix: "{member}" is any part but "tags", "{album}",
    // "{gallery}" and "{photo}" are digits, "{tag}" and "{group}" any part. A pattern may be
    // followed by a "pageN" part, or by anything for a single photo.
    std::array<QStringView, 2> patterns{};
    QStringView method;    // the API method that lists it; empty: its pages only
    QStringView parameter; // the parameter that takes the subject
    ListingSubject subject = ListingSubject::None;
    bool withTags = false;    // "tags" takes the address's tag
    QByteArrayView wrapper;   // the member of the answer that holds the list
    qint64 maxListed = 0;     // the most the method ever lists; 0: no bound
    QStringView countEntry;   // the page-model registry whose first entry counts the gallery
    bool walksPages = true;   // false: one page is all there is
    bool pageAnyTail = false; // anything may follow the pattern (a photo "in" an album)
};

// Every row, Other last.
const std::array<GalleryKindRule, 10> &galleryKindRules();

const GalleryKindRule &ruleOf(GalleryKind kind);

// The API's failure codes the job answers.
namespace ApiCode {
inline constexpr int NotFound = 1; // also a private album, or a gallery id the API refuses
inline constexpr int InvalidKey = 100;  // expired, unknown or malformed
inline constexpr int Unavailable = 105; // briefly
inline constexpr int Busy = 201;        // briefly
} // namespace ApiCode

} // namespace Shutterhoard
