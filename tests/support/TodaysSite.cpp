/*
 * Builds what a simulated photo site serves, as text and JSON that depend only on the arguments. A
 * table of sizes is the base: listedKeys picks a photo's sizes from it, sizePath turns a size into
 * a path, and photoEntry and apiPhotoEntry put those paths into the page's and the API's JSON. The
 * model builders wrap the page entries, and galleryPage sets a finished model beside the
 * thumbnails. Since entries and thumbnails all take their paths from sizePath, they agree on a
 * photo's addresses.
 */
#include "TodaysSite.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace Shutterhoard::Testing {

namespace {

struct Size
{
    const char16_t *key;
    // Ends the file name's stem and can differ from the key: "l" is written "_b", "s" is "_m", and
    // "m" has none.
    const char16_t *suffix;
    int width;
    int height;
};

// Largest first (by pixels), as the site names and sizes them.
constexpr Size Sizes[] = {
    {u"o", u"_o", 5477, 3651}, {u"4k", u"_4k", 5477, 3651}, {u"k", u"_k", 2048, 1365},
    {u"h", u"_h", 1600, 1067}, {u"l", u"_b", 1024, 683},    {u"c", u"_c", 800, 533},
    {u"z", u"_z", 640, 427},   {u"m", u"", 500, 333},       {u"w", u"_w", 400, 267},
    {u"n", u"_n", 320, 213},   {u"s", u"_m", 240, 160},     {u"q", u"_q", 150, 150},
    {u"t", u"_t", 100, 67},    {u"sq", u"_s", 75, 75},
};

// The reference points into the static table, so it stays valid. An unknown key ends the program
// through qFatal instead of returning.
const Size &sizeOf(const QString &key)
{
    for (const Size &size : Sizes) {
        if (key == QStringView(size.key))
            return size;
    }
    qFatal("no such size");
}

} // namespace

// Only the position in the batch sets the secret, so batches with different first ids repeat the
// same secrets. With the default first id, the second photo is 51000000001 with secret a0b0c0d001.
// A count of zero or less gives an empty list.
QList<SitePhoto> makePhotos(int count, const QString &largest, qint64 firstId)
{
    QList<SitePhoto> photos;
    for (int i = 0; i < count; ++i)
        photos.append(
            {QString::number(firstId + i), QString::number(0xa0b0c0d000LL + i, 16), largest});
    return photos;
}

QString siteLimitLine(qsizetype photos)
{
    return photos == 1 ? u"1 photo was saved at 1,024 pixels, the largest size the site gives out "
                         u"of it."_s
                       : QString::number(photos) +
                             u" photos were saved at 1,024 pixels, the largest size the site "
                             u"gives out of them."_s;
}

QStringList downloadingLines(const QList<SitePhoto> &photos)
{
    QStringList lines;
    for (const SitePhoto &photo : photos)
        lines.append(u"Downloading photo ("_s + photo.id + u'_' + photo.secret + u')');
    return lines;
}

QStringList savedNames(const QList<SitePhoto> &photos)
{
    QStringList names;
    for (const SitePhoto &photo : photos)
        names.append(photo.id + u'_' + photo.secret + u".jpg"_s);
    names.sort();
    return names;
}

// Walks the table until it meets the photo's largest size, then takes the later ones too, so the
// table's order decides the result. Largest "l" gives ten keys, from "l" down to "sq"; a key the
// table lacks gives an empty list.
QStringList listedKeys(const SitePhoto &photo)
{
    QStringList keys;
    for (const Size &size : Sizes) {
        const QString key = QString::fromUtf16(size.key);
        // Skipped before the test for the largest size, so a photo whose largest is "4k" lists
        // nothing unless copyAtOriginalSize is set.
        if (key == u"4k" && !photo.copyAtOriginalSize)
            continue;
        if (!keys.isEmpty() || photo.largest == key)
            keys.append(key);
    }
    return keys;
}

// For id 51000000000 and secret a0b0c0d000, "l" gives /live/65535/51000000000_a0b0c0d000_b.jpg and
// "k" gives /live/65535/51000000000_8000c0d000_k.jpg. Whether the photo lists the size isn't
// checked.
QString sizePath(const SitePhoto &photo, const QString &key)
{
    const Size &size = sizeOf(key);
    QString secret = photo.secret;
    // The width in hex replaces the secret's first three characters: 2048 is 800 and 1600 is 640.
    // 5477 is 1565, so "o" and "4k" share a secret one character longer, and the suffix tells them
    // apart. The kept tail is where makePhotos's secrets differ, so photos stay distinct.
    if (size.width >= 1600)
        secret = QString::number(size.width, 16) + photo.secret.mid(3); // a secret of its own
    const QString extension = key == u"o" ? photo.originalExtension : QStringLiteral("jpg");
    return QStringLiteral("/live/65535/") + photo.id + u'_' + secret +
           QString::fromUtf16(size.suffix) + u'.' + extension;
}

// QJsonObject orders its members by key, so the sizes lose the table's order here. oWidth and
// oHeight are given even when "o" isn't listed.
QJsonObject photoEntry(const QString &host, const SitePhoto &photo)
{
    QJsonObject sizes;
    for (const QString &key : listedKeys(photo)) {
        const Size &size = sizeOf(key);
        sizes.insert(key,
                     QJsonObject{{QStringLiteral("data"),
                                  QJsonObject{{QStringLiteral("url"), host + sizePath(photo, key)},
                                              {QStringLiteral("width"), size.width},
                                              {QStringLiteral("height"), size.height}}}});
    }
    QJsonObject entry{
        {QStringLiteral("_flickrModelRegistry"), QStringLiteral("photo-models")},
        {QStringLiteral("id"), photo.id},
        {QStringLiteral("secret"), photo.secret},
        {QStringLiteral("title"), QStringLiteral("A photo \u00E9t\u00E9")},
        {QStringLiteral("sizes"), QJsonObject{{QStringLiteral("data"), sizes}}},
        {QStringLiteral("oWidth"), 5477},
        {QStringLiteral("oHeight"), 3651},
    };
    // An ordinary photo's entry carries no media; only videos and other kinds are named.
    if (photo.media != u"photo")
        entry.insert(u"media"_s, photo.media);
    return entry;
}

QJsonObject apiPhotoEntry(const QString &photoHost, const SitePhoto &photo, bool details)
{
    QJsonObject entry{{QStringLiteral("id"), photo.id},
                      {QStringLiteral("owner"), QStringLiteral("12345678@N00")},
                      {QStringLiteral("secret"), photo.secret},
                      {QStringLiteral("server"), QStringLiteral("65535")},
                      {QStringLiteral("farm"), 66},
                      {QStringLiteral("title"), QStringLiteral("A photo \u00E9t\u00E9")},
                      {QStringLiteral("ispublic"), 1},
                      {QStringLiteral("media"), photo.media}};
    if (details) {
        using namespace PhotoFixtureDetails;
        entry.insert(u"description"_s, QJsonObject{{u"_content"_s, Description}});
        entry.insert(u"license"_s, QString::number(Licence));
        entry.insert(u"dateupload"_s, QString::number(Uploaded));
        entry.insert(u"datetaken"_s, Taken);
        entry.insert(u"datetakengranularity"_s, 0);
        entry.insert(u"datetakenunknown"_s, u"0"_s);
        entry.insert(u"ownername"_s, Owner);
        entry.insert(u"tags"_s, Tags.join(u' '));
        entry.insert(u"latitude"_s, Latitude);
        entry.insert(u"longitude"_s, QString::number(Longitude));
        entry.insert(u"accuracy"_s, u"16"_s);
        entry.insert(u"pathalias"_s, PathAlias);
    }
    bool asText = false;
    for (const QString &key : listedKeys(photo)) {
        const Size &size = sizeOf(key);
        // asText is captured by reference and flips at each call. A size makes two calls, width
        // first, so widths come out as texts and heights as numbers: "1024" and 683 for "l". An
        // odd number of calls per size would change the types from one size to the next.
        const auto number = [&asText](int value) {
            asText = !asText;
            return asText ? QJsonValue(QString::number(value)) : QJsonValue(value);
        };
        entry.insert(u"url_"_s + key, photoHost + sizePath(photo, key));
        entry.insert(u"width_"_s + key, number(size.width));
        entry.insert(u"height_"_s + key, number(size.height));
        if (key == u"o") {
            // Cut out of the path so that it agrees with the address: the text between the first
            // two underscores, 15650c0d000 for secret a0b0c0d000. This needs an id without
            // underscores.
            entry.insert(QStringLiteral("originalsecret"),
                         sizePath(photo, key).section(u'_', 1, 1));
            entry.insert(QStringLiteral("originalformat"), photo.originalExtension);
        }
    }
    return entry;
}

QByteArray modelLine(const QJsonObject &model)
{
    QByteArray json = QJsonDocument(model).toJson(QJsonDocument::Compact);
    // In JSON a slash occurs only inside strings, where the escaped form means the same. The
    // escape also keeps closing tags out of the model, so the tags that withSignIn and photoPage
    // search for don't turn up inside it.
    json.replace("/", "\\/");
    return "    modelExport: " + json + ",\n";
}

QJsonObject albumModel(const QString &host, const QList<SitePhoto> &photos, int photoCount,
                       int videoCount)
{
    // Counted from the photos, since the entries below have their media removed. Kinds other than
    // "video" count too, as long as they aren't "photo".
    if (videoCount < 0)
        videoCount = int(std::count_if(photos.begin(), photos.end(), [](const SitePhoto &photo) {
            return photo.media != u"photo";
        }));
    const auto model = [](const QJsonValue &data) {
        return QJsonObject{{QStringLiteral("data"), data},
                           {QStringLiteral("exportMetaType"), QStringLiteral("model")}};
    };
    QJsonArray listed;
    QJsonArray references;
    QJsonArray legend;
    // Entry, reference and legend path are added together so that their indices match: "~2" names
    // legend[2], which leads from main through set-models, 0, data, photoPageList, data, _data and
    // 2 to the third photo's data. The "data" steps go through the wrappers that model() adds, so
    // a change of nesting needs a change of this path.
    for (qsizetype i = 0; i < photos.size(); ++i) {
        QJsonObject entry = photoEntry(host, photos[i]);
        entry.remove(u"media"_s);
        listed.append(model(entry));
        references.append(model(u'~' + QString::number(i)));
        legend.append(QJsonArray{QStringLiteral("set-models"), 0, QStringLiteral("data"),
                                 QStringLiteral("photoPageList"), QStringLiteral("data"),
                                 QStringLiteral("_data"), int(i), QStringLiteral("data")});
    }
    // photoCount is the total the album claims, not the length of the list: 100 photos with a
    // count of 250 leave fetchedEnd false.
    const QJsonObject pageList{{QStringLiteral("_data"), listed},
                               {QStringLiteral("totalItems"), photoCount},
                               {QStringLiteral("fetchedEnd"), photos.size() >= photoCount},
                               {QStringLiteral("perPage"), 100}};
    const QJsonObject album{{QStringLiteral("id"), QStringLiteral("72157720000000001")},
                            {QStringLiteral("title"), QStringLiteral("An album")},
                            {QStringLiteral("photoCount"), photoCount},
                            {QStringLiteral("videoCount"), videoCount},
                            {QStringLiteral("photoPageList"), model(pageList)}};
    const QJsonObject person{{QStringLiteral("id"), QStringLiteral("12345678@N00")},
                             {QStringLiteral("pathAlias"), QStringLiteral("someone")}};
    return QJsonObject{
        {QStringLiteral("legend"), legend},
        {QStringLiteral("main"),
         QJsonObject{{QStringLiteral("set-models"), QJsonArray{model(album)}},
                     {QStringLiteral("photo-models"), references},
                     {QStringLiteral("person-models"), QJsonArray{model(person)}}}},
        {QStringLiteral("version"), 1},
    };
}

QByteArray imageTags(const QStringList &addresses)
{
    QByteArray tags;
    for (const QString &address : addresses)
        tags += "<div class=\"photo-list-photo-view\">\n<img\n    src=\"" + address.toUtf8() +
                "\"\n    width=\"640\"\n    height=\"427\"\n    loading=\"lazy\"\n    />\n"
                "</div>\n";
    return tags;
}

namespace {

QJsonObject exported(const QJsonValue &data)
{
    return QJsonObject{{QStringLiteral("data"), data},
                       {QStringLiteral("exportMetaType"), QStringLiteral("model")}};
}

} // namespace

// Unlike an album's, these entries stand directly in photo-models and keep any media they have, so
// the legend is empty. Entries and pairs grow in the same pass and stay in the same order, and a
// pair names its photo by id. Only the gallery's photoCount follows the argument; the other totals
// are fixed.
QJsonObject curatedGalleryModel(const QString &host, const QList<SitePhoto> &photos, int photoCount)
{
    QJsonArray entries;
    QJsonArray pairs;
    for (const SitePhoto &photo : photos) {
        entries.append(exported(photoEntry(host, photo)));
        pairs.append(exported(QJsonObject{{QStringLiteral("id"), photo.id},
                                          {QStringLiteral("comment"), QStringLiteral("Nice%21")}}));
    }
    const QJsonObject pageList{{QStringLiteral("totalItems"), 1.7976931348623157e+308},
                               {QStringLiteral("fetchedEnd"), false}};
    const QJsonObject gallery{{QStringLiteral("id"), QStringLiteral("72157720000000002")},
                              {QStringLiteral("title"), QStringLiteral("Best%20of%20night")},
                              {QStringLiteral("photoCount"), photoCount},
                              {QStringLiteral("galleryPhotosPageList"), exported(pageList)}};
    const QJsonObject stream{{QStringLiteral("id"), QStringLiteral("12345678%40N00")},
                             {QStringLiteral("pathAlias"), QStringLiteral("someone")},
                             {QStringLiteral("totalItems"), 1028}};
    return QJsonObject{
        {QStringLiteral("legend"), QJsonArray()},
        {QStringLiteral("main"),
         QJsonObject{{QStringLiteral("gallery-models"), QJsonArray{exported(gallery)}},
                     {QStringLiteral("photostream-models"), QJsonArray{exported(stream)}},
                     {QStringLiteral("photo-models"), entries},
                     {QStringLiteral("gallery-photo-models"), pairs}}},
        {QStringLiteral("version"), 1},
    };
}

QJsonObject photosModel(const QString &host, const QList<SitePhoto> &photos,
                        const QString &registry)
{
    QJsonArray entries;
    for (const SitePhoto &photo : photos)
        entries.append(exported(photoEntry(host, photo)));
    return QJsonObject{{QStringLiteral("legend"), QJsonArray()},
                       {QStringLiteral("main"), QJsonObject{{registry, entries}}},
                       {QStringLiteral("version"), 1}};
}

QByteArray albumPage(const QString &host, const QString &ogUrl, const QList<SitePhoto> &photos,
                     int photoCount, const QString &siteKey, int videoCount)
{
    return galleryPage(host, ogUrl, photos, albumModel(host, photos, photoCount, videoCount),
                       siteKey);
}

QByteArray galleryPage(const QString &host, const QString &ogUrl, const QList<SitePhoto> &photos,
                       const QJsonObject &model, const QString &siteKey)
{
    const QByteArray config =
        siteKey.isEmpty()
            ? QByteArray()
            : "<script>\nroot.YUI_config.flickr.api.site_key = \"" + siteKey.toUtf8() +
                  "\";\nroot.YUI_config.flickr.api.site_key_fetched = 1765000000;\n"
                  "root.YUI_config.flickr.api.site_key_expiresAt = 1765003600;\n</script>\n";
    QStringList thumbnails;
    // "z" is used whether or not the model lists it, so a photo whose largest size is smaller
    // still gets this thumbnail.
    for (const SitePhoto &photo : photos)
        thumbnails.append(host + sizePath(photo, QStringLiteral("z")));
    return "<!DOCTYPE html>\n<html lang=\"en-us\">\n<head>\n"
           "<meta property=\"og:url\" content=\"" +
           ogUrl.toUtf8() + "\"  data-dynamic=\"true\">\n" + config +
           "</head>\n<body>\n"
           "<img class=\"avatar\" src=\"" +
           host.toUtf8() + "/buddyicons/12345678@N00_r.jpg\" alt=\"\">\n" + imageTags(thumbnails) +
           "<script class='modelExport' type='text/javascript'>\n" + modelLine(model) +
           "</script>\n</body>\n</html>\n";
}

// An empty csrf gives signedIn false and no user. The script goes in just before the head's
// closing tag, after the site key's script if there is one; a page without that tag comes back
// unchanged.
QByteArray withSignIn(const QByteArray &page, const QString &csrf)
{
    const QByteArray auth = csrf.isEmpty()
                                ? QByteArray(R"({"signedIn":false})")
                                : R"({"signedIn":true,"csrf":")" + csrf.toUtf8() +
                                      R"(","user":{"nsid":"12345678@N00","pathAlias":"someone"}})";
    QByteArray signedPage = page;
    return signedPage.replace("</head>", "<script>\nroot.auth = " + auth + ";\n</script>\n</head>");
}

// Only the beginning is that of an image: the path follows as text, so files from different paths
// differ in content. Endings are matched by case, and whatever isn't .png or .gif begins as a
// JPEG.
QByteArray photoBytes(const QString &path)
{
    const QByteArray magic = path.endsWith(u".png")   ? QByteArray("\x89PNG\r\n\x1A\n")
                             : path.endsWith(u".gif") ? QByteArray("GIF89a")
                                                      : QByteArray("\xFF\xD8\xFF\xE0");
    return magic + " photo " + path.toUtf8();
}

} // namespace Shutterhoard::Testing
