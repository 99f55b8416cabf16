#pragma once

#include <QByteArrayView>
#include <QString>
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
    MemberPool, // one member's photos in a group's pool
    Search,
    Explore,
    TakenArchive,    // a member's photos taken in a year, month or day
    PostedArchive,   // a member's photos posted in a year, month or day
    MemberGalleries, // a member's curated galleries, each saved into a folder of its own
    Collections,     // a member's collections: their albums in a tree of folders
    ImageAddress,    // a photo's file on the photo host: that photo, through its id
    PhotoById,       // a photo's old address by its id
    GuestPass,       // an album or a photo its owner shared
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

// How the job saves a gallery of the kind.
enum class GallerySaving {
    Listed,       // its pages and its listing by the API, into the output folder
    OnePhoto,     // the photo of the address alone: one page is all there is
    AlbumByAlbum, // the galleries the method lists (albums, curated galleries, a tree of
                  // albums), each into a folder of its own, each saved as eachListed says
    Followed,     // the gallery the address leads to through the site's redirects
};

// One kind of gallery: how its address is recognised, how the site's API lists it, which entry
// of a page's model counts it, how the job saves it and how the help names it.
struct GalleryKindRule
{
    GalleryKind kind = GalleryKind::Other;
    // Path patterns after the site prefix (or the photo host's): "{member}" is any part but
    // "tags", "{album}", "{gallery}", "{photo}", "{server}" and "{farm}" are digits, "{tag}",
    // "{group}", "{collection}" and "{code}" any part, "{year}", "{month}" and "{day}" the parts
    // of a date that exists, "{image}" a photo's file name on the photo host. A pattern may be
    // followed by a "pageN" part, or by anything for a single photo; it may end in one item
    // of the query, "?<name>=<placeholder>", which the address must carry.
    std::array<QStringView, 3> patterns{};
    QStringView method;    // the API method that lists it; empty: its pages only
    QStringView parameter; // the parameter that takes the subject
    ListingSubject subject = ListingSubject::None;
    QStringView secondParameter; // the parameter that takes the second subject, if any
    ListingSubject secondSubject = ListingSubject::None;
    // The items of the address's query passed on to the method as they are.
    std::array<QStringView, 6> queryParameters{};
    // The parameters that take the first and the last moment of the span the address's date
    // names; a first alone takes the date's day ("YYYY-MM-DD").
    std::array<QStringView, 2> spanParameters{};
    // The address given names the gallery, not its page's og:url, which may leave out its query,
    // its date or its member.
    bool addressGiven = false;
    GalleryKind eachListed = GalleryKind::Other; // what a list saved folder by folder holds
    bool withTags = false;                       // "tags" takes the address's tag
    QByteArrayView wrapper;                      // the member of the answer that holds the list
    qint64 maxListed = 0;                        // the most the method ever lists; 0: no bound
    // The address's id may not be the one the API takes: after a "not found" the subject is
    // looked up by the gallery's page, and the call made once more.
    bool lookUpWhenRefused = false;
    QStringView countEntry; // the page-model registry whose first entry counts the gallery
    GallerySaving saving = GallerySaving::Listed;
    bool pageAnyTail = false; // anything may follow the pattern (a photo "in" an album)
    bool onPhotoHost = false; // its patterns follow the photo host's prefix, not the site's
    QStringView help;         // how the address help names it: "By <help>: ..."
    QStringView example;      // an address of the kind after the site prefix, for the manuals
    QStringView noun;         // what the window's address label calls it
};

inline constexpr std::size_t GalleryKindCount = 20;
using GalleryKindRules = std::array<GalleryKindRule, GalleryKindCount>;

// Every row, in the order their patterns are tried; Other last.
const GalleryKindRules &galleryKindRules();

const GalleryKindRule &ruleOf(GalleryKind kind);

// The first pattern of the rule as the address help shows it: "photos/.../albums/.../"; a file's
// name takes no closing "/".
QString helpPath(const GalleryKindRule &rule);

// The API's failure codes the job answers.
namespace ApiCode {
inline constexpr int NotFound = 1;      // also a private album, or a gallery id the API refuses
inline constexpr int InvalidKey = 100;  // expired, unknown or malformed
inline constexpr int Unavailable = 105; // briefly
inline constexpr int Busy = 201;        // briefly
} // namespace ApiCode

} // namespace Shutterhoard
