// Measuring tool for the listing through the site's API: reads generated answers in the API's
// shape (every size's address and pixels, numbers as numbers or texts) into one photo list, as
// the job does with each answer, and reports the CPU an answer costs and the peak memory.
#include "ApiAnswer.h"
#include "PhotoList.h"

#include "Measures.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Shutterhoard;
using namespace Qt::StringLiterals;

namespace {

// One answer of a listing as the API sends it, in an album's wrapper ("photoset") or in the one
// of the other kinds ("photos").
QByteArray answer(int page, int pages, int perPage, const QByteArray &wrapper)
{
    static const char *const Sizes[][2] = {
        {"sq", "_s"},  {"q", "_q"},   {"t", "_t"}, {"s", "_m"},   {"n", "_n"},   {"w", "_w"},
        {"m", ""},     {"z", "_z"},   {"c", "_c"}, {"l", "_b"},   {"h", "_h"},   {"k", "_k"},
        {"3k", "_3k"}, {"4k", "_4k"}, {"f", "_f"}, {"5k", "_5k"}, {"6k", "_6k"}, {"o", "_o"}};
    QByteArray photos;
    for (int i = 0; i < perPage; ++i) {
        const QByteArray id = QByteArray::number(51000000000LL + qint64(page) * perPage + i);
        QByteArray entry =
            "{\"id\":\"" + id +
            "\",\"owner\":\"12345678@N00\",\"secret\":\"0a1b2c3d4e\",\"server\":"
            "\"65535\",\"farm\":66,\"title\":\"A photo of the bench\",\"ispublic\":1,"
            "\"isfriend\":0,\"isfamily\":0,\"originalsecret\":\"1122334455\","
            "\"originalformat\":\"jpg\",\"media\":\"photo\"";
        int width = 75;
        for (const auto &size : Sizes) {
            const QByteArray key(size[0]);
            const bool own = width >= 1600;
            const QByteArray w = QByteArray::number(width);
            const QByteArray h = QByteArray::number(width * 2 / 3);
            entry += ",\"url_" + key + "\":\"https:\\/\\/live.staticflickr.com\\/65535\\/" + id +
                     '_' + (own ? "9f8e7d6c5b" : "0a1b2c3d4e") + size[1] + ".jpg\",\"height_" +
                     key + "\":" + (width % 2 ? h : '"' + h + '"') + ",\"width_" + key +
                     "\":" + (width % 2 ? '"' + w + '"' : w);
            width += 320;
        }
        photos += (i ? "," : "") + entry + '}';
    }
    return "{\"" + wrapper +
           "\":{\"id\":\"72157\",\"primary\":\"51000000000\",\"owner\":\"12345678@N00\","
           "\"photo\":[" +
           photos + "],\"page\":" + QByteArray::number(page) +
           ",\"per_page\":" + QByteArray::number(perPage) +
           ",\"perpage\":" + QByteArray::number(perPage) +
           ",\"pages\":" + QByteArray::number(pages) + ",\"title\":\"An album\",\"total\":\"" +
           QByteArray::number(qint64(pages) * perPage) + "\"},\"stat\":\"ok\"}";
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    const int answers = arguments.value(1, u"200"_s).toInt();
    const int perPage = arguments.value(2, u"500"_s).toInt();
    const QByteArray wrapper = arguments.value(3, u"photoset"_s).toLatin1();
    PhotoList photos;
    std::vector<double> costs;
    qint64 bytes = 0;
    for (int page = 1; page <= answers; ++page) {
        // Made just before it is read, so the peak is the listing's, not the bench's.
        const QByteArray body = answer(page, answers, perPage, wrapper);
        bytes += body.size();
        const double start = Bench::cpuSeconds();
        for (const ListedPhoto &photo : readListingAnswer(body, wrapper).photos)
            photos.offerListed(photo);
        costs.push_back(Bench::cpuSeconds() - start);
    }
    std::sort(costs.begin(), costs.end());
    double total = 0;
    for (const double cost : costs)
        total += cost;
    std::printf("listing of %d answers x %d photos in \"%s\" (%.2f MB each): %lld photos in "
                "%.3f CPU s, %.2f ms an answer (median), %.2f ms (largest), peak %.0f MiB\n",
                answers, perPage, wrapper.constData(), double(bytes) / answers / 1e6,
                static_cast<long long>(photos.size()), total, costs[costs.size() / 2] * 1000,
                costs.back() * 1000, Bench::peakMiB());
    return photos.size() == qsizetype(answers) * perPage ? 0 : 1;
}
