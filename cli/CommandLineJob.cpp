#include "CommandLineJob.h"

#include "ConsoleView.h"
#include "DownloadService.h"
#include "JobLog.h"
#include "JobRunner.h"
#include "PhotoFiles.h"
#include "PhotoSaver.h"
#include "RequestCheck.h"
#include "Settings.h"
#include "SignInSources.h"
#include "TerminationSignals.h"

#include "BuildSettings.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <optional>
#include <variant>

namespace Shutterhoard {

namespace {

// Exit statuses: every photo saved or kept by choice; some photo failed or a message ended the
// job; the request or the options refused.
constexpr int Saved = 0;
constexpr int NotAllSaved = 1;
constexpr int Refused = 2;

int exitStatus(const JobSummary &summary)
{
    switch (summary.end) {
    case JobSummary::End::Done:
        return summary.failed == 0 && summary.albumsFailed == 0 ? Saved : NotAllSaved;
    case JobSummary::End::Message:
    case JobSummary::End::Stopped:
        break;
    }
    return NotAllSaved;
}

struct Invocation
{
    JobRequest request;
    ConsoleView::Overwrite overwrite = ConsoleView::Overwrite::Ask;
};

// --cookies-from-firefox[=PROFILE], taken out of the arguments: an option whose value may be
// left out, which the parser cannot take.
std::optional<SignInSource> takeFirefoxOption(QStringList &arguments)
{
    static const QString Option = QStringLiteral("--cookies-from-firefox");
    std::optional<SignInSource> firefox;
    for (auto argument = arguments.begin(); argument != arguments.end();) {
        if (*argument == Option || argument->startsWith(Option + u'=')) {
            firefox = SignInSource{SignInSource::Kind::Firefox, argument->mid(Option.size() + 1)};
            argument = arguments.erase(argument);
        } else {
            ++argument;
        }
    }
    return firefox;
}

// The checked request of the command line, or the exit status when the program ends here.
std::variant<Invocation, int> readInvocation(const QCoreApplication &application,
                                             const Settings &settings)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Saves the photos of a Flickr gallery into a folder."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption onePage(QStringLiteral("only-current-page"),
                                     QStringLiteral("Save only the page whose address is given."));
    const QCommandLineOption overwrite(QStringLiteral("overwrite"),
                                       QStringLiteral("Replace photos already in the folder."));
    const QCommandLineOption noOverwrite(QStringLiteral("no-overwrite"),
                                         QStringLiteral("Keep photos already in the folder."));
    const QCommandLineOption transfers(
        QStringLiteral("transfers"),
        QStringLiteral("Save up to N photos at once, 1 to %1 (default 4).")
            .arg(PhotoSaver::MaxTransfers),
        QStringLiteral("N"), QStringLiteral("4"));
    const QCommandLineOption verbose = verboseOption();
    const QCommandLineOption details(
        QStringLiteral("details"),
        QStringLiteral("Save each photo's details (title, description, tags, date taken, place, "
                       "author, licence) in an XMP sidecar beside it."));
    const QCommandLineOption noVideos(
        QStringLiteral("no-videos"),
        QStringLiteral("Leave videos out; they are saved as videos otherwise."));
    const QCommandLineOption cookies(
        QStringLiteral("cookies"),
        QStringLiteral("Sign in as the browser is: the site's cookies from FILE, a cookies file "
                       "in the Netscape format. Nothing is written or kept."),
        QStringLiteral("FILE"));
    const QCommandLineOption firefox(
        QStringLiteral("cookies-from-firefox"),
        QStringLiteral("Sign in as Firefox is: the site's cookies of its default profile, or of "
                       "the profile named by =PROFILE."));
    parser.addOptions(
        {onePage, overwrite, noOverwrite, transfers, details, noVideos, cookies, firefox, verbose});
    parser.addPositionalArgument(QStringLiteral("ADDRESS"),
                                 QStringLiteral("The gallery's address."));
    parser.addPositionalArgument(QStringLiteral("FOLDER"), QStringLiteral("The output folder."));
    QStringList given = application.arguments();
    const std::optional<SignInSource> fromFirefox = takeFirefoxOption(given);
    if (!parser.parse(given)) {
        std::fprintf(stderr, "%s\n", qPrintable(parser.errorText()));
        return Refused;
    }
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(Saved);
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();
    const QStringList arguments = parser.positionalArguments();
    bool number = false;
    const int inFlight = parser.value(transfers).toInt(&number);
    if (!number || inFlight < 1 || inFlight > PhotoSaver::MaxTransfers) {
        std::fprintf(stderr, "%s\n",
                     qPrintable(QStringLiteral("--transfers takes a number from 1 to %1.")
                                    .arg(PhotoSaver::MaxTransfers)));
        return Refused;
    }
    if (arguments.size() != 2 || (parser.isSet(overwrite) && parser.isSet(noOverwrite)) ||
        (fromFirefox && parser.isSet(cookies))) {
        std::fprintf(stderr, "%s\n", qPrintable(parser.helpText()));
        return Refused;
    }
    if (parser.isSet(verbose))
        enableDiagnostics();
    JobRequest entered;
    entered.address = arguments[0];
    entered.folder = arguments[1];
    entered.onePage = parser.isSet(onePage);
    entered.overwrite = parser.isSet(overwrite);
    entered.transfers = inFlight;
    entered.details = parser.isSet(details);
    entered.videos = !parser.isSet(noVideos);
    const RequestCheck check = checkRequest(entered, settings);
    if (!check.passed()) {
        std::fprintf(stderr, "%s\n", check.problem.toLocal8Bit().constData());
        return Refused;
    }
    const SignInSource source =
        fromFirefox ? *fromFirefox
        : parser.isSet(cookies)
            ? SignInSource{SignInSource::Kind::CookiesFile, parser.value(cookies)}
            : SignInSource{};
    SignInRead signIn = readSignIn(source, settings.sitePrefix);
    if (!signIn.problem.isEmpty()) {
        std::fprintf(stderr, "%s\n", signIn.problem.toLocal8Bit().constData());
        return Refused;
    }
    Invocation invocation{check.request, parser.isSet(overwrite) ? ConsoleView::Overwrite::Always
                                         : parser.isSet(noOverwrite) ? ConsoleView::Overwrite::Never
                                                                     : ConsoleView::Overwrite::Ask};
    invocation.request.cookies = std::move(signIn.cookies);
    return invocation;
}

} // namespace

int runCommandLine(QCoreApplication &application, const Settings &settings)
{
    QCoreApplication::setApplicationName(QStringLiteral("shutterhoard-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(SHUTTERHOARD_VERSION));
    const std::variant<Invocation, int> invocation = readInvocation(application, settings);
    if (const int *status = std::get_if<int>(&invocation))
        return *status;
    const JobRequest &request = std::get<Invocation>(invocation).request;

    ConsoleView console(std::get<Invocation>(invocation).overwrite);
    DownloadService service;
    const PhotoFiles files;
    JobRunner runner(service, console, console, files, settings);
    int status = NotAllSaved;
    QObject::connect(&runner, &JobRunner::finished, &application, [&](const JobSummary &summary) {
        status = exitStatus(summary);
        QCoreApplication::quit();
    });
    // Ctrl-C or SIGTERM acts as Stop: the transfers under way are cancelled, no part file stays.
    int signalled = 0;
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::received, &runner, [&](int signal) {
        signalled = signal;
        runner.stop();
    });
    runner.start(request);
    application.exec();
    return signalled != 0 ? 128 + signalled : status;
}

} // namespace Shutterhoard
