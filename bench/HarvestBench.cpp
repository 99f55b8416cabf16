// Measuring tool for the page scan: harvests generated gallery pages into one photo list.
#include "PhotoHarvest.h"
#include "PhotoList.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <ctime>
#include <vector>

using namespace Shutterhoard;
using namespace Qt::StringLiterals;

namespace {

QStringList galleryPage(int page, int photos)
{
    QStringList lines{u"<!DOCTYPE html>"_s, u"<html><head><title>Photos</title></head><body>"_s};
    for (int i = 0; i < photos; ++i) {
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

double cpuSeconds()
{
    return double(std::clock()) / CLOCKS_PER_SEC;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    const int pages = arguments.value(1, u"1000"_s).toInt();
    const int photosPerPage = arguments.value(2, u"100"_s).toInt();
    std::vector<QStringList> gallery;
    gallery.reserve(std::size_t(pages));
    for (int page = 1; page <= pages; ++page)
        gallery.push_back(galleryPage(page, photosPerPage));

    const double start = cpuSeconds();
    PhotoList photos;
    for (int page = 1; page <= pages; ++page) {
        const QString address = u"https://www.flickr.com/photos/someone/page%1/"_s.arg(page);
        harvestPage(gallery[std::size_t(page - 1)], false, address, photos);
    }
    const double seconds = cpuSeconds() - start;
    std::printf("harvest of %d pages x %d photos: %lld addresses in %.3f CPU s\n", pages,
                photosPerPage, static_cast<long long>(photos.entries().size()), seconds);
    return photos.entries().size() == qsizetype(pages) * photosPerPage ? 0 : 1;
}
