#pragma once

#include "JobLog.h"
#include "PhotoSaver.h"
#include "RequestCheck.h"
#include "SignInSource.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <optional>

namespace Shutterhoard {

// The browsers --cookies-from-browser takes, by their keys.
QString browserKeys();

// --cookies-from-firefox[=PROFILE], taken out of the arguments: an option whose value may be
// left out, which the parser cannot take. Another name for --cookies-from-browser firefox.
std::optional<QString> takeFirefoxOption(QStringList &arguments);

// BROWSER[:PROFILE] of --cookies-from-browser; nothing for a browser it does not know.
std::optional<SignInSource> browserSource(const QString &given);

// The command line's options.
struct Options
{
    QCommandLineOption onePage{QStringLiteral("only-current-page"),
                               QStringLiteral("Save only the page whose address is given.")};
    QCommandLineOption overwrite{QStringLiteral("overwrite"),
                                 QStringLiteral("Replace photos already in the folder.")};
    QCommandLineOption noOverwrite{QStringLiteral("no-overwrite"),
                                   QStringLiteral("Keep photos already in the folder.")};
    QCommandLineOption transfers{
        QStringLiteral("transfers"),
        QStringLiteral("Save up to N photos at once, 1 to %1 (default %2).")
            .arg(PhotoSaver::MaxTransfers)
            .arg(JobRequest::DefaultTransfers),
        QStringLiteral("N"), QString::number(JobRequest::DefaultTransfers)};
    QCommandLineOption verbose = verboseOption();
    QCommandLineOption details{
        QStringLiteral("details"),
        QStringLiteral("Save each photo's details (title, description, tags, date taken, place, "
                       "author, licence) in an XMP sidecar beside it.")};
    QCommandLineOption noVideos{
        QStringLiteral("no-videos"),
        QStringLiteral("Leave videos out; they are saved as videos otherwise.")};
    QCommandLineOption cookies{
        QStringLiteral("cookies"),
        QStringLiteral("Sign in as the browser is: the site's cookies from FILE, a cookies file "
                       "in the Netscape format. Nothing is written or kept."),
        QStringLiteral("FILE")};
    QCommandLineOption browser{
        QStringLiteral("cookies-from-browser"),
        QStringLiteral("Sign in as the browser is: the site's cookies of BROWSER (%1), of the "
                       "profile it starts with or of PROFILE. Nothing is kept.")
            .arg(browserKeys()),
        QStringLiteral("BROWSER[:PROFILE]")};
    QCommandLineOption firefox{
        QStringLiteral("cookies-from-firefox"),
        QStringLiteral("The same as --cookies-from-browser firefox[:PROFILE].")};
    QCommandLineOption inputFile{
        QStringLiteral("input-file"),
        QStringLiteral("Save the galleries of the addresses in FILE too, one a line (blank lines "
                       "and # comments passed over; - reads standard input)."),
        QStringLiteral("FILE")};

    void addTo(QCommandLineParser &parser) const
    {
        parser.addOptions({onePage, overwrite, noOverwrite, transfers, details, noVideos, cookies,
                           browser, firefox, inputFile, verbose});
    }
};

} // namespace Shutterhoard
