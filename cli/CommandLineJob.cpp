#include "CommandLineJob.h"

#include "AddressList.h"
#include "CommandLineOptions.h"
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

int refuse(const QString &text)
{
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    return Refused;
}

// The sign-in the options ask for, which each job reads; or the exit status when the options
// are refused.
std::variant<SignInSource, int> signInOptions(const QCommandLineParser &parser,
                                              const Options &options,
                                              const std::optional<QString> &fromFirefox)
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
    return source;
}

// What the program takes and says of itself in its help.
void describe(QCommandLineParser &parser, const Options &options, const Settings &settings)
{
    parser.setApplicationDescription(
        QStringLiteral("Saves the photos of a Flickr gallery into a folder.\n\n") +
        JobTexts::galleryAddressList(settings.sitePrefix, settings.photoHostPrefix));
    parser.addHelpOption();
    parser.addVersionOption();
    options.addTo(parser);
    parser.addPositionalArgument(QStringLiteral("ADDRESS"),
                                 QStringLiteral("The gallery's address; several are saved one "
                                                "after another."),
                                 QStringLiteral("ADDRESS..."));
    parser.addPositionalArgument(QStringLiteral("FOLDER"), QStringLiteral("The output folder."));
}

// The photos saved at once; nothing when --transfers is no number the job takes.
std::optional<int> transfersOf(const QCommandLineParser &parser, const Options &options)
{
    bool number = false;
    const int inFlight = parser.value(options.transfers).toInt(&number);
    if (!number || inFlight < 1 || inFlight > PhotoSaver::MaxTransfers)
        return std::nullopt;
    return inFlight;
}

// The addresses given before the folder, then those of the input file.
struct GivenAddresses
{
    QStringList addresses;
    qsizetype onCommandLine = 0; // the list's come after them
    AddressList listed;
};

// The addresses of the command line and its input file; or the exit status.
std::variant<GivenAddresses, int> readAddresses(const QCommandLineParser &parser,
                                                const Options &options)
{
    const QStringList arguments = parser.positionalArguments();
    GivenAddresses given;
    given.addresses = arguments.mid(0, arguments.size() - 1);
    given.onCommandLine = given.addresses.size();
    if (parser.isSet(options.inputFile)) {
        given.listed = readAddressList(parser.value(options.inputFile));
        if (!given.listed.problem.isEmpty())
            return refuse(given.listed.problem);
        given.addresses += given.listed.addresses;
    }
    if (given.addresses.isEmpty())
        return refuse(parser.helpText());
    return given;
}

// A request for each address, every one checked before the first job starts, a refused one
// named; or the exit status.
std::variant<QList<JobRequest>, int> checkRequests(const QCommandLineParser &parser,
                                                   const Options &options, int transfers,
                                                   const GivenAddresses &given,
                                                   const Settings &settings)
{
    JobRequest entered;
    entered.folder = parser.positionalArguments().last();
    entered.onePage = parser.isSet(options.onePage);
    entered.overwrite = parser.isSet(options.overwrite);
    entered.transfers = transfers;
    entered.details = parser.isSet(options.details);
    entered.videos = !parser.isSet(options.noVideos);
    const QStringList &addresses = given.addresses;
    QList<JobRequest> requests;
    for (qsizetype i = 0; i < addresses.size(); ++i) {
        entered.address = addresses[i];
        const RequestCheck check = checkRequest(entered, settings);
        if (!check.passed())
            return refuse(i < given.onCommandLine
                              ? addressProblem(check.problem, i + 1, addresses.size())
                              : addressProblem(check.problem, i + 1, addresses.size(),
                                               given.listed.lines[i - given.onCommandLine],
                                               given.listed.source));
        requests.append(check.request);
    }
    return requests;
}

ConsoleView::Overwrite overwriteOf(const QCommandLineParser &parser, const Options &options)
{
    return parser.isSet(options.overwrite)     ? ConsoleView::Overwrite::Always
           : parser.isSet(options.noOverwrite) ? ConsoleView::Overwrite::Never
                                               : ConsoleView::Overwrite::Ask;
}

// The checked request of the command line, or the exit status when the program ends here.
std::variant<Invocation, int> readInvocation(const QCoreApplication &application,
                                             const Settings &settings)
{
    QCommandLineParser parser;
    const Options options;
    describe(parser, options, settings);
    QStringList given = application.arguments();
    const std::optional<QString> fromFirefox = takeFirefoxOption(given);
    if (!parser.parse(given))
        return refuse(parser.errorText());
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(Saved);
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();
    const std::optional<int> transfers = transfersOf(parser, options);
    if (!transfers)
        return refuse(QStringLiteral("--transfers takes a number from 1 to %1.")
                          .arg(PhotoSaver::MaxTransfers));
    if (parser.positionalArguments().isEmpty() ||
        (parser.isSet(options.overwrite) && parser.isSet(options.noOverwrite)))
        return refuse(parser.helpText());
    const std::variant<GivenAddresses, int> addresses = readAddresses(parser, options);
    if (const int *status = std::get_if<int>(&addresses))
        return *status;
    if (parser.isSet(options.verbose))
        enableDiagnostics();
    std::variant<QList<JobRequest>, int> requests =
        checkRequests(parser, options, *transfers, std::get<GivenAddresses>(addresses), settings);
    if (const int *status = std::get_if<int>(&requests))
        return *status;
    const std::variant<SignInSource, int> signIn = signInOptions(parser, options, fromFirefox);
    if (const int *status = std::get_if<int>(&signIn))
        return *status;
    Invocation invocation{std::get<QList<JobRequest>>(std::move(requests)),
                          overwriteOf(parser, options)};
    for (JobRequest &request : invocation.requests)
        request.signIn = std::get<SignInSource>(signIn);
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
    JobRunner runner(service, console, console, files, SignInAccess(), settings);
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
