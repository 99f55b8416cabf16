#include "GalleryKinds.h"

#include <QRegularExpression>

#include <algorithm>

namespace Shutterhoard {

namespace {

constexpr qint64 SearchLimit = 4000; // a search lists no further

// The methods and parameters as the site's API documents them.
GalleryKindRule row(GalleryKind kind, std::array<QStringView, 2> patterns, QStringView method,
                    QStringView parameter, ListingSubject subject, QByteArrayView wrapper,
                    QStringView help, QStringView example)
{
    GalleryKindRule rule;
    rule.kind = kind;
    rule.patterns = patterns;
    rule.method = method;
    rule.parameter = parameter;
    rule.subject = subject;
    rule.wrapper = wrapper;
    rule.help = help;
    rule.example = example;
    return rule;
}

GalleryKindRules makeRules()
{
    using K = GalleryKind;
    using S = ListingSubject;
    GalleryKindRule siteTag =
        row(K::SiteTag, {u"photos/tags/{tag}"}, u"flickr.photos.search", {}, S::None, "photos",
            u"tags of the whole site", u"photos/tags/sunset/");
    siteTag.withTags = true;
    siteTag.maxListed = SearchLimit;
    GalleryKindRule memberTag =
        row(K::MemberTag, {u"photos/{member}/tags/{tag}"}, u"flickr.photos.search", u"user_id",
            S::Member, "photos", u"tags", u"photos/someone/tags/sunset/");
    memberTag.withTags = true;
    memberTag.maxListed = SearchLimit;
    GalleryKindRule album =
        row(K::Album, {u"photos/{member}/albums/{album}", u"photos/{member}/sets/{album}"},
            u"flickr.photosets.getPhotos", u"photoset_id", S::Album, "photoset", u"album",
            u"photos/someone/albums/72157720000000001/");
    album.countEntry = u"set-models";
    GalleryKindRule albums =
        row(K::MemberAlbums, {u"photos/{member}/albums", u"photos/{member}/sets"},
            u"flickr.photosets.getList", u"user_id", S::Member, "photosets", u"a member's albums",
            u"photos/someone/albums/");
    albums.saving = GallerySaving::AlbumByAlbum;
    GalleryKindRule gallery =
        row(K::CuratedGallery, {u"photos/{member}/galleries/{gallery}"},
            u"flickr.galleries.getPhotos", u"gallery_id", S::Gallery, "photos", u"gallery",
            u"photos/someone/galleries/72157720000000002/");
    gallery.countEntry = u"gallery-models";
    gallery.lookUpWhenRefused = true;
    GalleryKindRule favourites =
        row(K::Favourites, {u"photos/{member}/favorites"}, u"flickr.favorites.getList", u"user_id",
            S::Member, "photos", u"favorites", u"photos/someone/favorites/");
    GalleryKindRule photo =
        row(K::SinglePhoto, {u"photos/{member}/{photo}"}, u"flickr.photos.getSizes", u"photo_id",
            S::Photo, "sizes", u"photo", u"photos/someone/51234567890/");
    photo.saving = GallerySaving::OnePhoto;
    photo.pageAnyTail = true;
    GalleryKindRule stream =
        row(K::Photostream, {u"photos/{member}"}, u"flickr.people.getPhotos", u"user_id", S::Member,
            "photos", u"user name or ID", u"photos/someone/");
    stream.countEntry = u"photostream-models";
    GalleryKindRule pool = row(K::GroupPool, {u"groups/{group}/pool", u"groups/{group}"},
                               u"flickr.groups.pools.getPhotos", u"group_id", S::Group, "photos",
                               u"group pool", u"groups/nightsky/pool/");
    // Tried in this order: the first pattern that fits names the kind.
    return {siteTag,    memberTag, album,  albums, gallery,
            favourites, photo,     stream, pool,   GalleryKindRule{}};
}

} // namespace

const GalleryKindRules &galleryKindRules()
{
    static const GalleryKindRules rules = makeRules();
    return rules;
}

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
    return rule.patterns[0].toString().replace(placeholder, QStringLiteral("...")) + u'/';
}

} // namespace Shutterhoard
