/*
 * Sets up a TestHttpServer as a photo host and reads back from its record what was asked of it.
 * Photo sizes are fixed routes, while streams are handlers that judge the signature anew at each
 * request. The readers at the end filter requestedPaths() by prefix and keep what follows the last
 * slash.
 */
#include "PhotoHost.h"

using namespace Qt::StringLiterals;

namespace Shutterhoard::Testing {

void servePhotoHost(TestHttpServer &server)
{
    Route placeholder;
    placeholder.status = 302;
    placeholder.body = "moved";
    placeholder.headers.append({"Location", server.url(u"/live/photo_unavailable.png"_s).toUtf8()});
    // As the fallback, the redirect covers paths without a route or handler, so a wrong size name
    // ends at the placeholder and not in a 404.
    server.setFallback(placeholder);
    server.serve("/live/photo_unavailable.png", photoBytes(u"unavailable.png"_s));
}

void serveSizes(TestHttpServer &server, const SitePhoto &photo, const QStringList &keys)
{
    for (const QString &key : keys)
        server.serve(sizePath(photo, key).toUtf8(), photoBytes(sizePath(photo, key)));
}

void serveStreams(TestHttpServer &server, const FakeApi &api, const SitePhoto &video)
{
    for (const QString &type : video.streams) {
        const QString path = streamPath(video, type);
        // The signature stands in the query, which a handler's lookup ignores and a route's does
        // not. The API is held by reference, so it must outlive the handler; a signature changed
        // there expires older addresses at once.
        server.setHandler(path.toUtf8(), [&api, path](const RecordedRequest &request) {
            Route route;
            if (!request.path.endsWith("?s=" + api.signature().toUtf8())) {
                route.status = 410;
                route.body = "expired";
                return route;
            }
            route.body = videoBytes(path);
            route.headers.append({QByteArray("Content-Type"), QByteArray("video/mp4")});
            return route;
        });
    }
}

QStringList sizeNames(const SitePhoto &photo, const QStringList &keys)
{
    QStringList names;
    for (const QString &key : keys)
        names.append(sizePath(photo, key).section(u'/', -1));
    return names;
}

QStringList photoRequests(const TestHttpServer &server)
{
    QStringList paths;
    for (const QByteArray &path : server.requestedPaths()) {
        // This prefix also takes in the placeholder and whatever lies under /live/video/.
        if (path.startsWith("/live/"))
            paths.append(QString::fromUtf8(path.mid(path.lastIndexOf('/') + 1)));
    }
    return paths;
}

QStringList streamRequests(const TestHttpServer &server)
{
    QStringList streams;
    for (const QByteArray &path : server.requestedPaths()) {
        if (path.startsWith("/live/video/"))
            streams.append(QString::fromUtf8(path.mid(path.lastIndexOf('/') + 1)));
    }
    return streams;
}

} // namespace Shutterhoard::Testing
