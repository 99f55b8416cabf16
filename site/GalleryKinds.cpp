/*
 * Builds the fixed table of gallery kinds that tells how an address is recognised, which API
 * method lists it and how its photos are saved, and offers lookups into it. Most rows start in
 * row(), which fills the fields most kinds share; small builders then set what is special to a
 * kind, and makeRules() puts the results in matching order. The table is made once, on the first
 * call of galleryKindRules(), and is constant from then on. ruleOf() searches it by kind, and
 * helpPath() turns a rule's first pattern into text for the address help.
 */
#include "GalleryKinds.h"

#include <QRegularExpression>

#include <algorithm>

namespace Shutterhoard {

namespace {

constexpr qint64 SearchLimit = 4000; // a search lists no further

// The methods and parameters as the site's API documents them.
GalleryKindRule row(GalleryKind kind, std::array<QStringView, 3> patterns, QStringView method,
                    QStringView parameter, ListingSubject subject, QByteArrayView wrapper,
                    QStringView help, QStringView example, QStringView noun)
{
    // The rule keeps views, not copies, so the texts passed in must outlive the table; string
    // literals do. Fields not set here keep their defaults: saved as Listed, no bound on the
    // listing, no query or span parameters. Patterns left out of the array stay empty.
    GalleryKindRule rule;
    rule.kind = kind;
    rule.patterns = patterns;
    rule.method = method;
    rule.parameter = parameter;
    rule.subject = subject;
    rule.wrapper = wrapper;
    rule.help = help;
    rule.example = example;
    rule.noun = noun;
    return rule;
}

// Uses the same method as the whole pool and narrows it by a second subject: the group goes into
// group_id and the member into user_id, so both have to be known before the call.
GalleryKindRule memberPool()
{
    GalleryKindRule pool =
        row(GalleryKind::MemberPool, {u"groups/{group}/pool/{member}"},
            u"flickr.groups.pools.getPhotos", u"group_id", ListingSubject::Group, "photos",
            u"a member's photos in a group pool", u"groups/nightsky/pool/someone/", u"group");
    pool.secondParameter = u"user_id";
    pool.secondSubject = ListingSubject::Member;
    pool.addressGiven = true;
    return pool;
}

GalleryKindRule search()
{
    GalleryKindRule search =
        row(GalleryKind::Search, {u"search"}, u"flickr.photos.search", {}, ListingSubject::None,
            "photos", u"search", u"search/?text=aurora", u"search");
    // Without a subject, the address's own query is what narrows the search: for
    // search/?text=aurora the item text=aurora goes to the method unchanged. An item not named
    // here is not passed on by this rule. The array holds six names, so a seventh needs a larger
    // array in GalleryKindRule.
    search.queryParameters = {u"text",    u"tags",           u"user_id",
                              u"license", u"min_taken_date", u"max_taken_date"};
    search.maxListed = SearchLimit;
    search.addressGiven = true;
    return search;
}

GalleryKindRule explore()
{
    GalleryKindRule explore =
        row(GalleryKind::Explore, {u"explore", u"explore/{year}/{month}/{day}"},
            u"flickr.interestingness.getList", {}, ListingSubject::None, "photos", u"Explore",
            u"explore/2024/06/01/", u"Explore");
    // One span parameter alone takes the day itself, so explore/2024/06/01/ asks for
    // date=2024-06-01. The archives below name two parameters and get the two ends of a span
    // instead.
    explore.spanParameters = {u"date"};
    explore.addressGiven = true;
    return explore;
}

// A member's photos of a year, a month or a day, by the date they were taken or posted.
GalleryKindRule archive(GalleryKind kind)
{
    // Any kind other than TakenArchive gets the posted row, so this builder is meant for the two
    // archive kinds alone.
    const bool taken = kind == GalleryKind::TakenArchive;
    GalleryKindRule archive =
        taken ? row(kind,
                    {u"photos/{member}/archives/date-taken/{year}",
                     u"photos/{member}/archives/date-taken/{year}/{month}",
                     u"photos/{member}/archives/date-taken/{year}/{month}/{day}"},
                    u"flickr.people.getPhotos", u"user_id", ListingSubject::Member, "photos",
                    u"archive by date taken", u"photos/someone/archives/date-taken/2019/06/",
                    u"archive")
              : row(kind,
                    {u"photos/{member}/archives/date-posted/{year}",
                     u"photos/{member}/archives/date-posted/{year}/{month}",
                     u"photos/{member}/archives/date-posted/{year}/{month}/{day}"},
                    u"flickr.people.getPhotos", u"user_id", ListingSubject::Member, "photos",
                    u"archive by date posted", u"photos/someone/archives/date-posted/2019/06/15/",
                    u"archive");
    // Both archives call the same method with the same subject; this pair alone decides which date
    // is filtered. For date-taken/2019/06 the two parameters take the first and the last moment of
    // June 2019.
    archive.spanParameters =
        taken ? std::array<QStringView, 2>{u"min_taken_date", u"max_taken_date"}
              : std::array<QStringView, 2>{u"min_upload_date", u"max_upload_date"};
    archive.addressGiven = true;
    return archive;
}

GalleryKindRule memberGalleries()
{
    GalleryKindRule galleries =
        row(GalleryKind::MemberGalleries, {u"photos/{member}/galleries"},
            u"flickr.galleries.getList", u"user_id", ListingSubject::Member, "galleries",
            u"a member's galleries", u"photos/someone/galleries/", u"gallery");
    // The listing's entries are galleries, not photos, so saving and eachListed belong together:
    // the first makes each entry a folder, the second says by which kind's rule it is saved.
    galleries.saving = GallerySaving::AlbumByAlbum;
    galleries.eachListed = GalleryKind::CuratedGallery;
    return galleries;
}

GalleryKindRule collections()
{
    GalleryKindRule collections =
        row(GalleryKind::Collections,
            {u"photos/{member}/collections/{collection}", u"photos/{member}/collections"},
            u"flickr.collections.getTree", u"user_id", ListingSubject::Member, "collections",
            u"collections", u"photos/someone/collections/72157720000000003/", u"collection");
    collections.saving = GallerySaving::AlbumByAlbum;
    // The answer is a tree of collections, but what gets saved from it are the albums it holds,
    // hence Album here and not Collections.
    collections.eachListed = GalleryKind::Album;
    return collections;
}

// A tag of one member's or of the whole site: a search, which lists no further than its limit.
GalleryKindRule tag(GalleryKind kind)
{
    GalleryKindRule tag =
        kind == GalleryKind::SiteTag
            ? row(kind, {u"photos/tags/{tag}"}, u"flickr.photos.search", {}, ListingSubject::None,
                  "photos", u"tags of the whole site", u"photos/tags/sunset/", u"tag")
            : row(kind, {u"photos/{member}/tags/{tag}"}, u"flickr.photos.search", u"user_id",
                  ListingSubject::Member, "photos", u"tags", u"photos/someone/tags/sunset/",
                  u"tag");
    // The tag travels in "tags", apart from the subject. A member's tag therefore sends user_id as
    // well, while the site-wide row leaves its parameter empty and searches by the tag alone.
    tag.withTags = true;
    tag.maxListed = SearchLimit;
    return tag;
}

GalleryKindRule album()
{
    GalleryKindRule album = row(
        GalleryKind::Album, {u"photos/{member}/albums/{album}", u"photos/{member}/sets/{album}"},
        u"flickr.photosets.getPhotos", u"photoset_id", ListingSubject::Album, "photoset", u"album",
        u"photos/someone/albums/72157720000000001/", u"album");
    album.countEntry = u"set-models";
    return album;
}

GalleryKindRule memberAlbums()
{
    GalleryKindRule albums =
        row(GalleryKind::MemberAlbums, {u"photos/{member}/albums", u"photos/{member}/sets"},
            u"flickr.photosets.getList", u"user_id", ListingSubject::Member, "photosets",
            u"a member's albums", u"photos/someone/albums/", u"album");
    albums.saving = GallerySaving::AlbumByAlbum;
    albums.eachListed = GalleryKind::Album;
    return albums;
}

// An address the site leads on from by its redirects: the job follows them, and saves what the
// last one names.
GalleryKindRule followed(GalleryKind kind, QStringView pattern, QStringView help,
                         QStringView example, QStringView noun)
{
    // There is no method, parameter or wrapper, since such an address is not listed itself; the
    // gallery it leads to brings its own rule.
    GalleryKindRule rule =
        row(kind, {pattern}, {}, {}, ListingSubject::None, {}, help, example, noun);
    rule.saving = GallerySaving::Followed;
    return rule;
}

// What "Copy image address" gives: the photo's file at one size, on the photo host or one of its
// older hosts ("c<N>" ones with the photo's farm before its server). It leads to the photo's
// page by the photo's old address.
GalleryKindRule imageAddress()
{
    GalleryKindRule image =
        followed(GalleryKind::ImageAddress, u"{server}/{image}", u"a photo's image address",
                 u"65535/51234567890_0a1b2c3d4e_b.jpg", u"photo");
    // The second form has the farm as an extra leading part. Since followed() takes a single
    // pattern, it is added afterwards, and the two-part form stays first, where helpPath() reads
    // it.
    image.patterns[1] = u"{farm}/{server}/{image}";
    image.onPhotoHost = true;
    return image;
}

// The order of the rows matters where patterns overlap. GroupPool stands before MemberPool because
// "groups/nightsky/pool/page2" is page 2 of the pool, yet "page2" would also fit {member}. The
// empty rule has to stay last, as ruleOf() falls back on the last row. Adding a kind means raising
// GalleryKindCount too: a row too many does not compile, and one too few leaves a further default
// rule at the end.
GalleryKindRules makeRules()
{
    using K = GalleryKind;
    using S = ListingSubject;
    GalleryKindRule gallery =
        row(K::CuratedGallery, {u"photos/{member}/galleries/{gallery}"},
            u"flickr.galleries.getPhotos", u"gallery_id", S::Gallery, "photos", u"gallery",
            u"photos/someone/galleries/72157720000000002/", u"gallery");
    gallery.countEntry = u"gallery-models";
    // With this set, a "not found" for the address's id leads to a lookup by the gallery's page
    // and one more call.
    gallery.lookUpWhenRefused = true;
    GalleryKindRule favourites =
        row(K::Favourites, {u"photos/{member}/favorites"}, u"flickr.favorites.getList", u"user_id",
            S::Member, "photos", u"favorites", u"photos/someone/favorites/", u"favorites");
    GalleryKindRule photo =
        row(K::SinglePhoto, {u"photos/{member}/{photo}"}, u"flickr.photos.getSizes", u"photo_id",
            S::Photo, "sizes", u"photo", u"photos/someone/51234567890/", u"photo");
    photo.saving = GallerySaving::OnePhoto;
    // Lets an address such as photos/someone/51234567890/in/... still name the photo, whatever
    // follows its id.
    photo.pageAnyTail = true;
    GalleryKindRule stream = row(
        K::Photostream, {u"photos/{member}", u"people/{member}", u"photos/{member}/with/{photo}"},
        u"flickr.people.getPhotos", u"user_id", S::Member, "photos", u"user name or ID",
        u"photos/someone/", u"member");
    stream.countEntry = u"photostream-models";
    GalleryKindRule pool = row(K::GroupPool, {u"groups/{group}/pool", u"groups/{group}"},
                               u"flickr.groups.pools.getPhotos", u"group_id", S::Group, "photos",
                               u"group pool", u"groups/nightsky/pool/", u"group");
    // Tried in this order: the first pattern that fits names the kind.
    return {tag(K::SiteTag),
            tag(K::MemberTag),
            album(),
            memberAlbums(),
            gallery,
            favourites,
            photo,
            stream,
            pool,
            memberPool(),
            search(),
            explore(),
            archive(K::TakenArchive),
            archive(K::PostedArchive),
            memberGalleries(),
            collections(),
            imageAddress(),
            followed(K::PhotoById, u"photo.gne?id={photo}", u"a photo's id",
                     u"photo.gne?id=51234567890", u"photo"),
            followed(K::GuestPass, u"gp/{member}/{code}", u"guest pass", u"gp/12345678@N00/Z4x8Kq",
                     u"album"),
            GalleryKindRule{}};
}

} // namespace

const GalleryKindRules &galleryKindRules()
{
    // Initialised on the first call, once even when threads race for it. The references handed out
    // here and by ruleOf() stay valid while the program runs, so callers may keep them.
    static const GalleryKindRules rules = makeRules();
    return rules;
}

// A linear search is enough for twenty rows. A kind without a row of its own is answered with the
// last one, Other, so the caller gets a usable rule in any case.
const GalleryKindRule &ruleOf(GalleryKind kind)
{
    const GalleryKindRules &rules = galleryKindRules();
    const auto found =
        std::find_if(rules.begin(), rules.end(),
                     [kind](const GalleryKindRule &rule) { return rule.kind == kind; });
    return found == rules.end() ? rules.back() : *found;
}

QString helpPath(const GalleryKindRule &rule)
{
    static const QRegularExpression placeholder(QStringLiteral("\\{[a-z]+\\}"));
    // The first pattern is the one shown, so its place in a rule matters to the help as well as to
    // matching: Collections puts the form with an id first.
    const QString pattern = rule.patterns[0].toString();
    const qsizetype query = pattern.indexOf(u'?');
    QString path = pattern.left(query); // all of it without a query
    // The closing "/" has to go in before the query is put back. In "photo.gne?id={photo}" the
    // path is "photo.gne", whose dot marks a file, so no slash is added and the result is
    // "photo.gne?id=...". The {image} placeholder has no dot yet and is therefore tested by name.
    if (const QString last = path.section(u'/', -1); !last.contains(u'.') && last != u"{image}")
        path += u'/';
    path += query < 0 ? QString() : pattern.mid(query);
    // {image} must be replaced first, because the general placeholder expression would match it
    // too. "{server}/{image}" becomes ".../..._....jpg".
    return path.replace(QStringLiteral("{image}"), QStringLiteral("..._....jpg"))
        .replace(placeholder, QStringLiteral("..."));
}

} // namespace Shutterhoard
