/*
 * Cleans up and checks what the user entered before a job may start. Both texts are trimmed and
 * the address is brought to the site prefix's form, then the address is checked, and the folder
 * only if the address passed, so one problem at most is reported. The cleaned texts go back with
 * the verdict.
 */
#include "RequestCheck.h"

#include "GalleryAddress.h"
#include "GalleryIdentity.h"
#include "JobTexts.h"

#include <QDir>
#include <QFileInfo>

namespace Shutterhoard {

namespace {

bool isTrimmed(QChar c)
{
    // Goes by code, not by Unicode's idea of a space, so a no-break space (code 160) stays.
    return c.unicode() <= 32;
}

} // namespace

QString trimControls(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTrimmed(text[begin]))
        ++begin;
    // For a text of nothing but such characters, begin has already reached end, and the result is
    // empty.
    while (end > begin && isTrimmed(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

namespace {

QString addressProblem(const QString &address, const Settings &settings)
{
    const QString &prefix = settings.sitePrefix;
    // Must come before the prefix test, which would refuse addresses on other hosts.
    if (isShortLink(address, settings) ||
        identifyGallery(address, prefix, settings.photoHostPrefix).rule().onPhotoHost)
        return QString();
    if (address.left(prefix.size()) != prefix)
        return JobTexts::prefixMessage(prefix);
    // The bare stem, or the stem with literal dots, names no gallery yet, so it is answered with
    // the list of kinds.
    if (address == prefix + QStringLiteral("photos/...") ||
        address == prefix + QStringLiteral("photos/"))
        return JobTexts::addressHelpMessage(settings.examplePrefix, settings.photoHostPrefix);
    return QString();
}

QString folderProblem(QString &folder)
{
    if (folder.isEmpty())
        return JobTexts::noFolder();
    // Changes the request's own text, so the separator stays even when the folder turns out not to
    // exist.
    if (!folder.endsWith(QDir::separator()))
        folder += QDir::separator();
    if (!QFileInfo(QDir::fromNativeSeparators(folder)).isDir())
        return JobTexts::noSuchFolder();
    return QString();
}

} // namespace

bool isShortLink(const QString &address, const Settings &settings)
{
    // Every text starts with an empty prefix, hence the first test; the prefix alone, with nothing
    // after it, is no link.
    return !settings.shortPrefix.isEmpty() && address.startsWith(settings.shortPrefix) &&
           address.size() > settings.shortPrefix.size();
}

RequestCheck checkRequest(JobRequest entered, const Settings &settings)
{
    RequestCheck check{std::move(entered), QString()};
    JobRequest &request = check.request;
    request.address = toSitePrefixForm(trimControls(request.address), settings.sitePrefix);
    request.folder = trimControls(request.folder);
    check.problem = addressProblem(request.address, settings);
    if (check.passed())
        check.problem = folderProblem(request.folder);
    return check;
}

} // namespace Shutterhoard
