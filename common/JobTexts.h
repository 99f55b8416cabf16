#pragma once

#include "GalleryKinds.h"

#include <QString>
#include <QStringList>

namespace Shutterhoard {

// The job's texts that the user sees: its log lines and its messages. The front ends word their
// own (the window's title, the terminal's prompt and transfer line).
namespace JobTexts {

// Messages of the request checks.
QString prefixMessage(const QString &sitePrefix);
QString addressHelpMessage(const QString &examplePrefix, const QString &photoHostPrefix);
// The window's words under the address: what it takes, by every kind's noun.
QString addressLabel();
// An example address of every kind, a line each, for the command line's help.
QString galleryAddressList(const QString &sitePrefix, const QString &photoHostPrefix);
// An address the kinds' table does not know whose page lists no photo.
QString noKnownKind(const QString &examplePrefix, const QString &photoHostPrefix);
QString noFolder();
QString noSuchFolder();
QString cannotReadSignIn(const QString &path);
QString keyringGaveNoKey(const QString &path);

// Messages that end a job, or that a photo was not saved.
QString cannotOpenFlickrUrl();
QString cannotReadFlickrUrl();
QString cannotOpen(const QString &galleryAddress);
QString cannotFindPhotos();
QString cannotOverwrite(const QString &fileName);
QString cannotSavePhotosIn(const QString &folder);
QString overwriteQuestion(const QString &fileName);

// Log lines.
QString readingFlickrUrl();
QString readingPage(int page);
QString downloadingPhoto(const QString &name);
QString cannotDownloadPhoto(const QString &name);
QString downloadingVideo(const QString &name);
QString videoNotReady(const QString &name);
QString videoOnlyAsPlaylist(const QString &name);
QString videosLeftOut(qsizetype count);
QString cannotSaveDetails(const QString &name);
QString cannotUpdateDetails(const QString &name);
QString waiting(qint64 seconds);
QString photoHostGivenUp();
// A gallery of a member's list, named by the noun of the kind the list holds: "Album "…"".
QString listedGallery(GalleryKind kind, const QString &title);
QString cannotOpenListed(GalleryKind kind, const QString &title);
QString cannotOpenCollection(const QString &name);
// The job's first step: from a browser by its name, or from a cookies file by its quoted path.
QString readingSignIn(const QString &from);
QString signInRefused();
QString listingPhotos(qint64 first, qint64 last, qint64 total);
// A search too large to be listed at once, listed in spans of upload times.
QString listingWindows(qsizetype windows);
// The items of a search's address that are not passed on to the site's API, by name.
QString leftOutOfSearch(const QStringList &names);
QString found(qsizetype found, qint64 listed);
// The closing count when some photos were not saved; it names those kept by choice.
QString saved(qsizetype saved, qsizetype photos, qsizetype kept = 0);
// Photos saved at the most the site gives out of them, where it withholds larger sizes.
QString savedAtSiteLimit(qsizetype photos);
QString done();

} // namespace JobTexts

} // namespace Shutterhoard
