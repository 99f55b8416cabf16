// Measuring tool for the page scan: harvests generated gallery pages into one photo list, in
// the marker markup (pages held as lines) or in today's shape (pages of about 1 MB holding a
// model of every photo's 17 sizes, each page decoded and scanned as the job does).
#include "PageText.h"
#include "PhotoHarvest.h"
#include "PhotoList.h"

#include "Measures.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <cstdio>
#include <vector>

using namespace Shutterhoard;
using namespace Qt::StringLiterals;

namespace {

// Builds the page as a list of lines, with each photo's whole markup on a single line, so this
// shape needs no decoding before the harvest.
QStringList markerPage(int page, int photos)
{
    QStringList lines{u"<!DOCTYPE html>"_s, u"<html><head><title>Photos</title></head><body>"_s};
    for (int i = 0; i < photos; ++i) {
        // Ids run on from page to page without overlap: with 100 photos, page 1 holds 100 to 199
        // and page 2 holds 200 to 299. The final count in main depends on every id being
        // different.
        const QString id = QString::number(qint64(page) * photos + i);
        lines.append(u"<div class=\"view photo-list-photo-view\" data-photo-owner=\"12345678@N00\">"
                     "<a href=\"/photos/someone/"_s +
                     id +
                     u"/\" class=\"overlay\"></a><img src=\"https://live.example.com/65535/"_s +
                     id + u"_5f3a9c1e2b_m.jpg\" width=\"240\" height=\"160\" alt=\"\"></div>"_s);
    }
    lines.append(u"</body></html>"_s);
    return lines;
}

// One page as today's site sends it: thumbnails as multi-line <img> tags, scripts, and the
// model line with escaped slashes.
QByteArray todaysPage(int page, int photos)
{
    // Each pair is a size's key in the model and the suffix its file name takes after the secret;
    // "m" has no suffix.
    static const char *const Sizes[][2] = {
        {"sq", "_s"},  {"q", "_q"},   {"t", "_t"},   {"s", "_m"},   {"n", "_n"}, {"w", "_w"},
        {"m", ""},     {"z", "_z"},   {"c", "_c"},   {"l", "_b"},   {"h", "_h"}, {"k", "_k"},
        {"3k", "_3k"}, {"4k", "_4k"}, {"5k", "_5k"}, {"6k", "_6k"}, {"o", "_o"}};
    QByteArray tags;
    QByteArray entries;
    for (int i = 0; i < photos; ++i) {
        const QByteArray id = QByteArray::number(51000000000LL + qint64(page) * photos + i);
        // The slashes are escaped as JSON text in the model line, while the same photo's thumbnail
        // tag below carries them plain, so a page names each photo in both forms.
        const QByteArray base = "\\/\\/live.staticflickr.com\\/65535\\/" + id + '_';
        tags +=
            "<div class=\"view photo-list-photo-view\">\n<img\n    src=\"//live.staticflickr.com/"
            "65535/" +
            id +
            "_0a1b2c3d4e_z.jpg\"\n    width=\"640\"\n    height=\"427\"\n"
            "    loading=\"lazy\"\n    />\n</div>\n";
        QByteArray sizes;
        int width = 75;
        for (const auto &size : Sizes) {
            // Counts the sizes already written, before this one is added. Ten are there when "h"
            // comes, so the last seven, "h" to "o", take the second secret and the first ten share
            // the thumbnail's.
            const bool own = sizes.count("\"url\"") >= 10; // from 1600 up: a secret of its own
            sizes += (sizes.isEmpty() ? "\"" : ",\"") + QByteArray(size[0]) +
                     "\":{\"data\":{\"url\":\"" + base + (own ? "9f8e7d6c5b" : "0a1b2c3d4e") +
                     size[1] + ".jpg\",\"width\":" + QByteArray::number(width) +
                     ",\"height\":" + QByteArray::number(width * 2 / 3) + "}}";
            // Widths only need to differ and grow: 75, 395, 715 and so on up to 5195 for "o", with
            // heights of two thirds rounded down, such as 263 for 395.
            width += 320;
        }
        entries += (i ? "," : "") +
                   QByteArray("{\"data\":{\"_flickrModelRegistry\":\"photo-models\","
                              "\"id\":\"") +
                   id +
                   "\",\"secret\":\"0a1b2c3d4e\",\"server\":\"65535\","
                   "\"title\":\"A photo of the bench\",\"description\":\"\",\"sizes\":{\"data\":{" +
                   sizes +
                   "}},\"ownerNsid\":\"12345678@N00\",\"isPublic\":true},"
                   "\"exportMetaType\":\"model\"}";
    }
    // The model stays on one line however many photos it holds. Its photoCount and totalItems are
    // fixed text and do not follow the number of entries.
    const QByteArray model = "{\"legend\":[],\"main\":{\"set-models\":[{\"data\":{\"id\":\"72157\","
                             "\"photoCount\":100000,\"photoPageList\":{\"data\":{\"_data\":[" +
                             entries + "],\"totalItems\":100000}}}}]},\"version\":1}";
    const QByteArray script = "<script>var app = " + QByteArray(3000, 'x') + ";</script>\n";
    QByteArray text = "<!DOCTYPE html>\n<html>\n<head>\n<meta property=\"og:url\" content=\""
                      "https://www.flickr.com/photos/someone/sets/72157\">\n</head>\n<body>\n" +
                      tags;
    // Pads with filler scripts of 3029 bytes until the text and the model together reach 1,000,000
    // bytes. The model is counted here although it is appended only afterwards. A page whose
    // photos already fill that size gets no padding.
    while (text.size() + model.size() < 1000 * 1000)
        text += script;
    return text + "<script class='modelExport'>\n    modelExport: " + model + ",\n</script>\n";
}

// One page whose model line holds as many small photo entries as fit under the model's cap.
QByteArray capPage(int entries)
{
    // Each entry has one size and a one-letter host, to pack many entries into few bytes. The ids
    // differ, so the harvest must list exactly as many photos as there are entries.
    QByteArray model = "{\"main\":{\"photo-models\":[";
    for (int i = 0; i < entries; ++i) {
        const QByteArray id = QByteArray::number(51000000000LL + i);
        model += (i ? "," : "") + QByteArray("{\"id\":\"") + id +
                 "\",\"sizes\":{\"data\":{\"m\":{\"url\":\"http:\\/\\/h\\/" + id + ".jpg\"}}}}";
    }
    model += "]}}";
    return "<html>\n<script class='modelExport'>\n    modelExport: " + model + ",\n</script>\n";
}

QString pageAddress(int page)
{
    return u"https://www.flickr.com/photos/someone/page%1/"_s.arg(page);
}

} // namespace

// Arguments are the number of pages, the photos per page and the shape: "cap", "today", or
// anything else for the marker markup. With "cap" the second argument is the number of entries in
// the single page and the first has no effect. The exit code is 0 only when the list ends with
// exactly the number of photos generated.
int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    // The defaults stand in only for arguments left out; text that is not a number becomes 0.
    const int pages = arguments.value(1, u"1000"_s).toInt();
    const int photosPerPage = arguments.value(2, u"100"_s).toInt();
    const bool today = arguments.value(3) == u"today";
    PhotoList photos;
    double seconds = 0;
    if (arguments.value(3) == u"cap") {
        // The window's view of a model at its cap: the longest stretch between message checks.
        const QByteArray body = capPage(photosPerPage);
        const QStringList lines = decodePageLines(body); // the page read checks on its own
        QElapsedTimer sinceCheck;
        qint64 longest = 0;
        // The clock starts after decoding, so this figure is the scan alone, unlike the one for
        // today's pages, which includes decoding.
        const double start = Bench::cpuSeconds();
        sinceCheck.start();
        // Each call of the callback ends one stretch and begins the next: restart() returns the
        // milliseconds since the previous call and sets the timer back to zero.
        harvestPage(lines, false, pageAddress(1), photos, [&] {
            longest = qMax(longest, sinceCheck.restart());
            return true;
        });
        // The stretch from the last check to the end of the harvest has no callback to close it,
        // so it is measured here. If the callback never ran, this is the whole harvest.
        longest = qMax(longest, sinceCheck.elapsed());
        seconds = Bench::cpuSeconds() - start;
        std::printf("a model at its cap (%lld photo entries, %.1f MB): %.3f CPU s, longest stretch "
                    "without a message check %lld ms, peak %.0f MiB\n",
                    static_cast<long long>(photos.size()), double(body.size()) / 1e6, seconds,
                    static_cast<long long>(longest), Bench::peakMiB());
        return photos.size() == photosPerPage ? 0 : 1;
    }
    if (today) {
        // Each page is made just before it is read, so the peak is the walk's, not the bench's.
        qint64 bytes = 0;
        for (int page = 1; page <= pages; ++page) {
            const QByteArray body = todaysPage(page, photosPerPage);
            bytes += body.size();
            // Generating the page stays outside the measured time; decoding and scanning are
            // inside it, as both are part of what a page costs the job.
            const double start = Bench::cpuSeconds();
            harvestPage(decodePageLines(body), false, pageAddress(page), photos);
            seconds += Bench::cpuSeconds() - start;
        }
        std::printf("today's pages (%.2f MB each) of %d pages x %d photos: %lld photos in %.3f "
                    "CPU s, %.2f ms a page, peak %.0f MiB\n",
                    double(bytes) / pages / 1e6, pages, photosPerPage,
                    static_cast<long long>(photos.size()), seconds, seconds * 1000 / pages,
                    Bench::peakMiB());
    } else {
        std::vector<QStringList> gallery;
        gallery.reserve(std::size_t(pages));
        // The whole gallery is built before the clock starts, so only the scan is timed. It also
        // stays in memory throughout, which is why this branch prints no peak.
        for (int page = 1; page <= pages; ++page)
            gallery.push_back(markerPage(page, photosPerPage));
        const double start = Bench::cpuSeconds();
        for (int page = 1; page <= pages; ++page)
            harvestPage(gallery[std::size_t(page - 1)], false, pageAddress(page), photos);
        seconds = Bench::cpuSeconds() - start;
        std::printf("harvest of %d pages x %d photos: %lld addresses in %.3f CPU s\n", pages,
                    photosPerPage, static_cast<long long>(photos.size()), seconds);
    }
    // One operand is widened before multiplying, because 50,000 pages of 50,000 photos would
    // already overflow an int.
    return photos.size() == qsizetype(pages) * photosPerPage ? 0 : 1;
}
