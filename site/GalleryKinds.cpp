#include "GalleryKinds.h"

#include <algorithm>

namespace Shutterhoard {

namespace {

constexpr qint64 SearchLimit = 4000; // a search lists no further

// The methods and parameters as the site's API documents them.
GalleryKindRule row(GalleryKind kind, std::array<QStringView, 2> patterns, QStringView method,
                    QStringView parameter, ListingSubject subject, QByteArrayView wrapper)
{
    GalleryKindRule rule;
    rule.kind = kind;
    rule.patterns = patterns;
    rule.method = method;
    rule.parameter = parameter;
    rule.subject = subject;
    rule.wrapper = wrapper;
    return rule;
}

std::array<GalleryKindRule, 10> makeRules()
{
    using K = GalleryKind;
    using S = ListingSubject;
    GalleryKindRule siteTag =
        row(K::SiteTag, {u"photos/tags/{tag}"}, u"flickr.photos.search", {}, S::None, "photos");
    siteTag.withTags = true;
    siteTag.maxListed = SearchLimit;
    GalleryKindRule memberTag = row(K::MemberTag, {u"photos/{member}/tags/{tag}"},
                                    u"flickr.photos.search", u"user_id", S::Member, "photos");
    memberTag.withTags = true;
    memberTag.maxListed = SearchLimit;
    GalleryKindRule album =
        row(K::Album, {u"photos/{member}/albums/{album}", u"photos/{member}/sets/{album}"},
            u"flickr.photosets.getPhotos", u"photoset_id", S::Album, "photoset");
    album.countEntry = u"set-models";
    GalleryKindRule albums =
        row(K::MemberAlbums, {u"photos/{member}/albums", u"photos/{member}/sets"},
            u"flickr.photosets.getList", u"user_id", S::Member, "photosets");
    GalleryKindRule gallery =
        row(K::CuratedGallery, {u"photos/{member}/galleries/{gallery}"},
            u"flickr.galleries.getPhotos", u"gallery_id", S::Gallery, "photos");
    gallery.countEntry = u"gallery-models";
    GalleryKindRule favourites = row(K::Favourites, {u"photos/{member}/favorites"},
                                     u"flickr.favorites.getList", u"user_id", S::Member, "photos");
    GalleryKindRule photo = row(K::SinglePhoto, {u"photos/{member}/{photo}"},
                                u"flickr.photos.getSizes", u"photo_id", S::Photo, "sizes");
    photo.walksPages = false;
    photo.pageAnyTail = true;
    GalleryKindRule stream = row(K::Photostream, {u"photos/{member}"}, u"flickr.people.getPhotos",
                                 u"user_id", S::Member, "photos");
    stream.countEntry = u"photostream-models";
    GalleryKindRule pool = row(K::GroupPool, {u"groups/{group}/pool", u"groups/{group}"},
                               u"flickr.groups.pools.getPhotos", u"group_id", S::Group, "photos");
    // Tried in this order: the first pattern that fits names the kind.
    return {siteTag,    memberTag, album,  albums, gallery,
            favourites, photo,     stream, pool,   GalleryKindRule{}};
}

} // namespace

const std::array<GalleryKindRule, 10> &galleryKindRules()
{
    static const std::array<GalleryKindRule, 10> rules = makeRules();
    return rules;
}

const GalleryKindRule &ruleOf(GalleryKind kind)
{
    const auto &rules = galleryKindRules();
    const auto found =
        std::find_if(rules.begin(), rules.end(),
                     [kind](const GalleryKindRule &rule) { return rule.kind == kind; });
    return found == rules.end() ? rules.back() : *found;
}

} // namespace Shutterhoard
