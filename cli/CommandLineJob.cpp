#include "CommandLineJob.h"

#include "AddressList.h"
#include "ConsoleView.h"
#include "DownloadService.h"
#include "JobLog.h"
#include "JobRunner.h"
#include "JobSequence.h"
#include "JobTexts.h"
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

using namespace ExitStatus;

struct Invocation
{
    QList<JobRequest> requests; // one for each address, in order
    ConsoleView::Overwrite overwrite = ConsoleView::Overwrite::Ask;
};

// --cookies-from-firefox[=PROFILE], taken out of the arguments: an option whose value may be
// left out, which the parser cannot take. Another name for --cookies-from-browser firefox.
std::optional<QString> takeFirefoxOption(QStringList &arguments)
{
    static const QString Option = QStringLiteral("--cookies-from-firefox");
    std::optional<QString> firefox;
    for (auto argument = arguments.begin(); argument != arguments.end();) {
        if (*argument == Option || argument->startsWith(Option + u'=')) {
            firefox = QStringLiteral("firefox:") + argument->mid(Option.size() + 1);
            argument = arguments.erase(argument);
        } else {
            ++argument;
        }
    }
    return firefox;
}

QString browserKeys()
{
    QStringList keys;
    for (Browser browser : allBrowsers())
        keys.append(browserKey(browser));
    return keys.join(QStringLiteral(", "));
}

// BROWSER[:PROFILE] of --cookies-from-browser; nothing for a browser it does not know.
std::optional<SignInSource> browserSource(const QString &given)
{
    const qsizetype colon = given.indexOf(u':');
    const std::optional<Browser> browser = browserOfKey(given.left(colon).toLower());
    if (!browser)
        return std::nullopt;
    return SignInSource{SignInSource::Kind::Browser, colon < 0 ? QString() : given.mid(colon + 1),
                        *browser};
}

struct Options
{
    QCommandLineOption onePage{QStringLiteral("only-current-page"),
                               QStringLiteral("Save only the page whose address is given.")};
    QCommandLineOption overwrite{QStringLiteral("overwrite"),
                                 QStringLiteral("Replace photos already in the folder.")};
    QCommandLineOption noOverwrite{QStringLiteral("no-overwrite"),
                                   QStringLiteral("Keep photos already in the folder.")};
    QCommandLineOption transfers{QStringLiteral("transfers"),
                                 QStringLiteral("Save up to N photos at once, 1 to %1 (default 4).")
                                     .arg(PhotoSaver::MaxTransfers),
                                 QStringLiteral("N"), QStringLiteral("4")};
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

int refuse(const QString &text)
{
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    return Refused;
}

// The sign-in the options ask for, read; or the exit status when it is refused.
std::variant<QList<Cookie>, int> readSignInOptions(const QCommandLineParser &parser,
                                                   const Options &options,
                                                   const std::optional<QString> &fromFirefox,
                                                   const Settings &settings)
{
    const int given = int(fromFirefox.has_value()) + int(parser.isSet(options.cookies)) +
                      int(parser.isSet(options.browser));
    if (given > 1 || parser.values(options.browser).size() > 1)
        return refuse(parser.helpText());
    SignInSource source;
    if (parser.isSet(options.cookies)) {
        source = {SignInSource::Kind::CookiesFile, parser.value(options.cookies)};
    } else if (given == 1) {
        const std::optional<SignInSource> browser =
            browserSource(fromFirefox ? *fromFirefox : parser.value(options.browser));
        if (!browser)
            return refuse(QStringLiteral("--cookies-from-browser takes one of %1, and :PROFILE.")
                              .arg(browserKeys()));
        source = *browser;
    }
    SignInRead signIn = readSignIn(source, settings.sitePrefix);
    if (!signIn.problem.isEmpty())
        return refuse(signIn.problem);
    return std::move(signIn.cookies);
}

// The checked request of the command line, or the exit status when the program ends here.
std::variant<Invocation, int> readInvocation(const QCoreApplication &application,
                                             const Settings &settings)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Saves the photos of a Flickr gallery into a folder.\n\n") +
        JobTexts::galleryAddressList(settings.sitePrefix, settings.photoHostPrefix));
    parser.addHelpOption();
    parser.addVersionOption();
    const Options options;
    options.addTo(parser);
    parser.addPositionalArgument(QStringLiteral("ADDRESS"),
                                 QStringLiteral("The gallery's address; several are saved one "
                                                "after another."),
                                 QStringLiteral("ADDRESS..."));
    parser.addPositionalArgument(QStringLiteral("FOLDER"), QStringLiteral("The output folder."));
    QStringList given = application.arguments();
    const std::optional<QString> fromFirefox = takeFirefoxOption(given);
    if (!parser.parse(given))
        return refuse(parser.errorText());
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(Saved);
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();
    const QStringList arguments = parser.positionalArguments();
    bool number = false;
    const int inFlight = parser.value(options.transfers).toInt(&number);
    if (!number || inFlight < 1 || inFlight > PhotoSaver::MaxTransfers)
        return refuse(QStringLiteral("--transfers takes a number from 1 to %1.")
                          .arg(PhotoSaver::MaxTransfers));
    if (arguments.size() < 1 ||
        (parser.isSet(options.overwrite) && parser.isSet(options.noOverwrite)))
        return refuse(parser.helpText());
    QStringList addresses = arguments.mid(0, arguments.size() - 1);
    const qsizetype onCommandLine = addresses.size(); // the list's come after them
    AddressList listed;
    if (parser.isSet(options.inputFile)) {
        listed = readAddressList(parser.value(options.inputFile));
        if (!listed.problem.isEmpty())
            return refuse(listed.problem);
        addresses += listed.addresses;
    }
    if (addresses.isEmpty())
        return refuse(parser.helpText());
    if (parser.isSet(options.verbose))
        enableDiagnostics();
    JobRequest entered;
    entered.folder = arguments.last();
    entered.onePage = parser.isSet(options.onePage);
    entered.overwrite = parser.isSet(options.overwrite);
    entered.transfers = inFlight;
    entered.details = parser.isSet(options.details);
    entered.videos = !parser.isSet(options.noVideos);
    Invocation invocation;
    // Every address is checked before the first job starts; a refused one is named.
    for (qsizetype i = 0; i < addresses.size(); ++i) {
        entered.address = addresses[i];
        const RequestCheck check = checkRequest(entered, settings);
        if (!check.passed())
            return refuse(i < onCommandLine
                              ? addressProblem(check.problem, i + 1, addresses.size())
                              : addressProblem(check.problem, i + 1, addresses.size(),
                                               listed.lines[i - onCommandLine], listed.source));
        invocation.requests.append(check.request);
    }
    std::variant<QList<Cookie>, int> signIn =
        readSignInOptions(parser, options, fromFirefox, settings);
    if (const int *status = std::get_if<int>(&signIn))
        return *status;
    invocation.overwrite = parser.isSet(options.overwrite)     ? ConsoleView::Overwrite::Always
                           : parser.isSet(options.noOverwrite) ? ConsoleView::Overwrite::Never
                                                               : ConsoleView::Overwrite::Ask;
    for (JobRequest &request : invocation.requests)
        request.cookies = std::get<QList<Cookie>>(signIn);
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
    ConsoleView console(std::get<Invocation>(invocation).overwrite);
    DownloadService service;
    const PhotoFiles files;
    JobRunner runner(service, console, console, files, settings);
    JobSequence sequence(runner, console, std::get<Invocation>(invocation).requests);
    QObject::connect(&sequence, &JobSequence::finished, &application, &QCoreApplication::quit);
    // Ctrl-C or SIGTERM acts as Stop: the transfers under way are cancelled, no part file stays.
    int signalled = 0;
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::received, &sequence, [&](int signal) {
        signalled = signal;
        sequence.stop();
    });
    sequence.start();
    application.exec();
    return signalled != 0 ? 128 + signalled : sequence.status();
}

} // namespace Shutterhoard
