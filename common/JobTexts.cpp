/*
 * Words the job's log lines and messages, each from its arguments and, where kinds are named, the
 * table of gallery kinds; no state is kept. The texts that list kinds walk the table from
 * Photostream up to GalleryKindCount, so a kind added within that range appears in the help, the
 * label and the example list without a change here. Where several texts go into one line they are
 * passed to a single arg call, which fills its markers in one pass and so does not mistake a
 * percent sign and digit inside a title or address for a marker.
 */
#include "JobTexts.h"

#include "GalleryKinds.h"

#include <QStringList>

namespace Shutterhoard::JobTexts {

QString prefixMessage(const QString &sitePrefix)
{
    return QStringLiteral("Flickr URL should start with \"%1\".").arg(sitePrefix);
}

namespace {

// Every kind the table knows, in the order of the kinds: "\r\n1. By <help>: <example>...".
QString kindList(const QString &example, const QString &photoHost)
{
    QString text;
    int number = 0;
    // A kind with a value below Photostream is left out. The printed number is counted separately,
    // so the list starts at 1 whatever value Photostream has.
    for (int kind = int(GalleryKind::Photostream); kind < int(GalleryKindCount); ++kind) {
        const GalleryKindRule &rule = ruleOf(GalleryKind(kind));
        // The number goes in first and leaves %2 to %4 for the second arg call, which fills them
        // together.
        text +=
            QStringLiteral("\r\n%1. By %2: %3%4")
                .arg(++number)
                .arg(rule.help.toString(), rule.onPhotoHost ? photoHost : example, helpPath(rule));
    }
    return text;
}

} // namespace

QString addressLabel()
{
    QStringList nouns;
    for (int kind = int(GalleryKind::Photostream); kind < int(GalleryKindCount); ++kind) {
        const QString noun = ruleOf(GalleryKind(kind)).noun.toString();
        // Kinds that share a noun name it once, at the place where it is first met.
        if (!nouns.contains(noun))
            nouns.append(noun);
    }
    // The last noun is taken off to stand after "or": nouns a, b and c give "a, b or c". takeLast
    // needs a list that is not empty, which holds as long as the range has a kind.
    const QString last = nouns.takeLast();
    return QStringLiteral("Please input Flickr URL (%1 or %2).").arg(nouns.join(u", "), last);
}

QString galleryAddressList(const QString &sitePrefix, const QString &photoHostPrefix)
{
    QString text = QStringLiteral("Gallery addresses it takes:");
    for (int kind = int(GalleryKind::Photostream); kind < int(GalleryKindCount); ++kind) {
        const GalleryKindRule &rule = ruleOf(GalleryKind(kind));
        // The break leads each entry, so the text ends without one. The prefix must match the host
        // the kind lives on, since the table's example is only the part after it.
        text += QStringLiteral("\n  %1%2  (%3)")
                    .arg(rule.onPhotoHost ? photoHostPrefix : sitePrefix, rule.example.toString(),
                         rule.help.toString());
    }
    return text;
}

QString addressHelpMessage(const QString &example, const QString &photoHost)
{
    // The heading ends with a break and each entry begins with one, which leaves a blank line
    // between heading and list.
    return QStringLiteral("Please input a Flickr URL. This software supports the following "
                          "web address type:\r\n") +
           kindList(example, photoHost);
}

QString noKnownKind(const QString &example, const QString &photoHost)
{
    // Shares kindList with the help message, so both show the same kinds under the same numbers.
    return QStringLiteral("Cannot find any photos: the address is of no kind this software "
                          "supports, which are:\r\n") +
           kindList(example, photoHost);
}

QString noFolder()
{
    return QStringLiteral("Please input a output folder.");
}

QString noSuchFolder()
{
    return QStringLiteral("Output folder does not exist.");
}

QString cannotReadSignIn(const QString &path)
{
    return QStringLiteral("Cannot read the sign-in from \"%1\".").arg(path);
}

QString keyringGaveNoKey(const QString &path)
{
    return QStringLiteral("Cannot read the sign-in from \"%1\": the browser's keyring did not "
                          "give the key.")
        .arg(path);
}

QString cannotOpenFlickrUrl()
{
    return QStringLiteral("Cannot open Flickr URL.");
}

QString cannotReadFlickrUrl()
{
    return QStringLiteral("Cannot read Flickr url.");
}

QString cannotOpen(const QString &galleryAddress)
{
    return QStringLiteral("Cannot open \"%1\".").arg(galleryAddress);
}

QString cannotFindPhotos()
{
    return QStringLiteral("Cannot find any photos.");
}

QString cannotOverwrite(const QString &fileName)
{
    return QStringLiteral("Cannot overwrite file \"%1\".").arg(fileName);
}

QString cannotSavePhotosIn(const QString &folder)
{
    return QStringLiteral("Cannot save photos in \"%1\".").arg(folder);
}

QString overwriteQuestion(const QString &fileName)
{
    return QStringLiteral("The file \"%1\" already exists. Do you want to overwrite it?\r\n\r\n"
                          "[Yes] to overwrite, [No] to skip, [Cancel] to stop;")
        .arg(fileName);
}

QString readingFlickrUrl()
{
    return QStringLiteral("Reading Flickr URL");
}

QString readingPage(int page)
{
    // No space stands before the number: page 2 reads "(page2)".
    return QStringLiteral("Reading Flickr URL (page%1)").arg(page);
}

QString downloadingPhoto(const QString &name)
{
    return QStringLiteral("Downloading photo (%1)").arg(name);
}

QString cannotDownloadPhoto(const QString &name)
{
    return QStringLiteral("Cannot download photo \"%1\".").arg(name);
}

QString downloadingVideo(const QString &name)
{
    return QStringLiteral("Downloading video (%1)").arg(name);
}

QString videoNotReady(const QString &name)
{
    return QStringLiteral("Video \"%1\" is not ready on the site yet.").arg(name);
}

QString videoOnlyAsPlaylist(const QString &name)
{
    return QStringLiteral("Video \"%1\" is offered only as a streaming playlist, not as a file.")
        .arg(name);
}

QString videosLeftOut(qsizetype count)
{
    // Only 1 takes the singular. A count of 0 would still give a line, "Left out 0 videos.", so
    // leaving the line out is up to the caller.
    return count == 1 ? QStringLiteral("Left out 1 video.")
                      : QStringLiteral("Left out %1 videos.").arg(count);
}

QString cannotSaveDetails(const QString &name)
{
    return QStringLiteral("Cannot save details of photo \"%1\".").arg(name);
}

QString cannotUpdateDetails(const QString &name)
{
    return QStringLiteral("Cannot update details of photo \"%1\".").arg(name);
}

QString waiting(qint64 seconds)
{
    return QStringLiteral("Waiting %1 seconds: the site asks to slow down.").arg(seconds);
}

QString photoHostGivenUp()
{
    // The 15 minutes are written into the text, not passed in, so a change to the job's limit has
    // to be made here as well.
    return QStringLiteral("The photo host refused every photo for 15 minutes; the rest were not "
                          "saved. Run the job again later.");
}

QString listedGallery(GalleryKind kind, const QString &title)
{
    const QString noun = ruleOf(kind).noun.toString();
    // Only the first letter is raised, as the noun opens the line: noun "album" and title "Trip"
    // give Album "Trip". An empty noun does no harm, since left and mid then return empty strings.
    return QStringLiteral("%1 \"%2\"").arg(noun.left(1).toUpper() + noun.mid(1), title);
}

QString cannotOpenListed(GalleryKind kind, const QString &title)
{
    // Here the noun stands inside the sentence and keeps the table's spelling.
    return QStringLiteral("Cannot open %1 \"%2\".").arg(ruleOf(kind).noun.toString(), title);
}

QString cannotOpenCollection(const QString &name)
{
    return QStringLiteral("Cannot open collection \"%1\".").arg(name);
}

QString readingSignIn(const QString &from)
{
    return QStringLiteral("Reading the sign-in from %1").arg(from);
}

QString signInRefused()
{
    return QStringLiteral("The site did not accept the sign-in; going on signed out.");
}

QString listingPhotos(qint64 first, qint64 last, qint64 total)
{
    // Chained arg calls are enough here, because numbers bring no new markers into the text.
    return QStringLiteral("Listing photos %1 to %2 of %3").arg(first).arg(last).arg(total);
}

QString listingWindows(qsizetype windows)
{
    if (windows == 1)
        return QStringLiteral("Listing in 1 window of upload dates.");
    return QStringLiteral("Listing in %1 windows of upload dates.").arg(windows);
}

QString leftOutOfSearch(const QStringList &names)
{
    return QStringLiteral("Left out of the search: %1.").arg(names.join(QStringLiteral(", ")));
}

QString found(qsizetype found, qint64 listed)
{
    return QStringLiteral("Found %1 of %2 photos.").arg(found).arg(listed);
}

QString saved(qsizetype saved, qsizetype photos, qsizetype kept)
{
    // Kept photos are counted apart from the saved ones: 7 saved and 2 kept of 10 reads "Saved 7
    // of 10 photos, kept 2 already in the folder." With none kept the clause is dropped.
    if (kept > 0)
        return QStringLiteral("Saved %1 of %2 photos, kept %3 already in the folder.")
            .arg(saved)
            .arg(photos)
            .arg(kept);
    return QStringLiteral("Saved %1 of %2 photos.").arg(saved).arg(photos);
}

QString savedAtSiteLimit(qsizetype photos)
{
    // The pixel size is fixed in both wordings, so they have to be changed together.
    return photos == 1 ? QStringLiteral("1 photo was saved at 1,024 pixels, the largest size the "
                                        "site gives out of it.")
                       : QStringLiteral("%1 photos were saved at 1,024 pixels, the largest size "
                                        "the site gives out of them.")
                             .arg(photos);
}

QString done()
{
    return QStringLiteral("Done");
}

} // namespace Shutterhoard::JobTexts
