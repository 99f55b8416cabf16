#pragma once

#include "GalleryKinds.h"

#include <QString>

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
QString videosLeftOut(qsizetype count);
QString cannotSaveDetails(const QString &name);
QString cannotUpdateDetails(const QString &name);
QString waiting(qint64 seconds);
QString photoHostGivenUp();
QString album(const QString &title);
QString cannotOpenAlbum(const QString &title);
// A gallery of a member's list, of the kind the list holds: an album or a curated gallery.
QString listedGallery(GalleryKind kind, const QString &title);
QString cannotOpenListed(GalleryKind kind, const QString &title);
QString cannotOpenCollection(const QString &name);
QString signInRefused();
QString listingPhotos(qint64 first, qint64 last, qint64 total);
// A search too large to be listed at once, listed in spans of upload times.
QString listingWindows(qsizetype windows);
QString found(qsizetype found, qint64 listed);
// The closing count when some photos were not saved; it names those kept by choice.
QString saved(qsizetype saved, qsizetype photos, qsizetype kept = 0);
QString done();

} // namespace JobTexts

} // namespace Shutterhoard
