#pragma once

#include "FakeApi.h"
#include "TestHttpServer.h"
#include "TodaysSite.h"

#include <QString>
#include <QStringList>

namespace Shutterhoard::Testing {

// A photo host that, like the real one, answers any address it does not list with a redirect
// to a placeholder image.
void servePhotoHost(TestHttpServer &server);

// Serves the photo at each of the sizes, under the paths the site gives them.
void serveSizes(TestHttpServer &server, const SitePhoto &photo, const QStringList &keys);

// Serves the video's streams as small MP4 files while their signature is the API's current one;
// an expired one answers 410.
void serveStreams(TestHttpServer &server, const FakeApi &api, const SitePhoto &video);

// The file names of the photo's sizes on the host.
QStringList sizeNames(const SitePhoto &photo, const QStringList &keys);

// The file names of every photo the host was asked for, in order.
QStringList photoRequests(const TestHttpServer &server);
// The file names of every video stream the host was asked for, with their signatures, in order.
QStringList streamRequests(const TestHttpServer &server);

} // namespace Shutterhoard::Testing
