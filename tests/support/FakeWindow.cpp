/*
 * Plays the user's side of a job without a real window. press() checks the form's entries, hands
 * them to a JobRunner and spins a local event loop until the runner reports its end. Meanwhile the
 * runner calls back into this object, which records log lines, messages and lock changes. Cues set
 * beforehand act from within addLog(), and ask() draws on the scripted answers. log() later sorts
 * the recorded lines into an order that does not depend on timing.
 */
#include "FakeWindow.h"

#include "PhotoFiles.h"
#include "RequestCheck.h"
#include "Settings.h"

#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <stdexcept>
#include <utility>

namespace Shutterhoard::Testing {

FakeWindow::FakeWindow(const QString &url, const QString &folder)
    : m_url(url)
    , m_folder(folder)
{}

JobSummary FakeWindow::press(DownloadService &service, const PhotoFiles &files,
                             const Settings &settings, std::chrono::milliseconds waitSecond)
{
    JobRequest entered;
    entered.address = m_url;
    entered.folder = m_folder;
    entered.onePage = m_onlyCurrentPage;
    entered.overwrite = m_overwrite;
    entered.transfers = m_transfers;
    entered.details = m_details;
    entered.videos = m_videos;
    entered.signIn = m_signIn;
    const RequestCheck check = checkRequest(entered, settings);
    // Written back before the verdict is looked at, so a refused request changes the form's texts
    // too.
    m_url = check.request.address;
    m_folder = check.request.folder;
    if (!check.passed()) {
        showMessage(check.problem);
        JobSummary refused;
        refused.end = JobSummary::End::Message;
        refused.message = check.problem;
        return refused;
    }
    // Replaces the runner of an earlier press. It stays a member after press() returns, so
    // pressStop() can still reach it.
    m_runner = std::make_unique<JobRunner>(service, *this, *this, files, m_signInAccess, settings,
                                           waitSecond);
    JobSummary summary;
    QEventLoop untilFinished;
    // Connected before start() so the end is not missed. The job has to finish from within the
    // event loop: a quit() that comes before exec() has no effect.
    QObject::connect(m_runner.get(), &JobRunner::finished, &untilFinished,
                     [&](const JobSummary &ended) {
                         summary = ended;
                         untilFinished.quit();
                     });
    m_runner->start(check.request);
    untilFinished.exec();
    return summary;
}

void FakeWindow::setCookies(const QList<Cookie> &cookies)
{
    if (cookies.isEmpty()) {
        m_signIn = {};
        return;
    }
    // The Netscape cookies.txt layout: seven fields parted by tabs, one cookie a line. A cookie
    // that covers subdomains gets a leading dot on its domain and TRUE in the second field.
    QByteArray lines;
    for (const Cookie &cookie : cookies)
        lines += (cookie.subdomains ? "." : "") + cookie.domain.toUtf8() + '\t' +
                 (cookie.subdomains ? "TRUE" : "FALSE") + '\t' + cookie.path.toUtf8() + '\t' +
                 (cookie.secure ? "TRUE" : "FALSE") + '\t' + QByteArray::number(cookie.expires) +
                 '\t' + cookie.name + '\t' + cookie.value + '\n';
    const QString path = m_cookiesFolder.filePath(QStringLiteral("cookies.txt"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(lines) != lines.size())
        throw std::runtime_error("the cookies file was not written");
    m_signIn = {SignInSource::Kind::CookiesFile, path};
}

void FakeWindow::jobStarted()
{
    // Only the log starts anew with each job; messages, photo counts and lock calls add up over
    // several presses.
    m_log.clear();
    setControlsEnabled(false);
}

void FakeWindow::jobEnded()
{
    setControlsEnabled(true);
}

void FakeWindow::pressStop()
{
    if (m_runner)
        m_runner->stop();
    // Unlocks without waiting for the job's end, so a jobEnded() that follows adds a second true
    // to m_lockCalls.
    setControlsEnabled(true);
}

void FakeWindow::addLog(const QString &text)
{
    m_log.append(text);
    // The zero timer lets the caller of addLog() return before Stop is pressed. With the runner as
    // its context, the call is dropped if the runner is gone by then.
    if (!m_stopAtLog.isNull() && text == m_stopAtLog)
        QTimer::singleShot(0, m_runner.get(), [this] { pressStop(); });
    if (m_actionAtLog.second && text == m_actionAtLog.first)
        m_actionAtLog.second();
    // Comes last, so the line is already logged and the other cues have acted when the error
    // leaves.
    if (!m_throwAtLog.isNull() && text == m_throwAtLog)
        throw std::runtime_error("scripted failure");
}

void FakeWindow::setControlsEnabled(bool enabled)
{
    m_lockCalls.append(enabled);
    m_controlsEnabled = enabled;
}

void FakeWindow::showMessage(const QString &text)
{
    m_messages.append(ShownMessage{text, MessageKind::Information});
}

void FakeWindow::ask(const QString &question, std::function<void(MessageAnswer)> answer)
{
    m_messages.append(ShownMessage{question, MessageKind::Confirmation});
    // Once the scripted answers run out, each further question gets Cancel.
    const MessageAnswer given = m_answers.isEmpty() ? MessageAnswer::Cancel : m_answers.takeFirst();
    if (!m_asked) {
        answer(given);
        return;
    }
    // The answer is fixed now but held back. It is stored before m_asked() runs, so that callback
    // may already call answerOpenQuestion().
    m_openQuestion = [answer, given] { answer(given); };
    m_asked();
}

bool FakeWindow::answerOpenQuestion()
{
    // The slot is emptied before the call, so a new question raised by the answer can be stored
    // there and is not wiped afterwards.
    const std::function<void()> answer = std::exchange(m_openQuestion, {});
    if (answer)
        answer();
    return bool(answer);
}

QStringList FakeWindow::log() const
{
    QStringList ordered;
    QStringList listing, photos, closing;
    const auto flush = [&] {
        ordered += listing + photos + closing;
        listing.clear();
        photos.clear();
        closing.clear();
    };
    bool ofPhotos = false; // the kind of the line before: a wait is for what met the answer
    // Logged as "Found 2", "Downloading photo (a)", "Waiting 2 s", "Reading page 2", the lines
    // come out as Reading, Downloading, Waiting, Found. A wait right after a closing line goes
    // with the listing.
    for (const QString &line : m_log) {
        if (line.startsWith(u"Album \""))
            flush();
        if (!line.startsWith(u"Waiting "))
            ofPhotos = line.startsWith(u"Downloading photo (") ||
                       line.startsWith(u"Downloading video (") || line.startsWith(u"Video \"") ||
                       line.startsWith(u"Cannot download photo ") ||
                       line.startsWith(u"Cannot save details of photo ");
        if (ofPhotos)
            photos.append(line);
        else if (line.startsWith(u"Found ") || line.startsWith(u"Saved ") ||
                 line.startsWith(u"Left out ") || line.contains(u" the largest size the site ") ||
                 line == u"Done")
            closing.append(line);
        else
            listing.append(line);
    }
    flush();
    return ordered;
}

QStringList FakeWindow::messageTexts() const
{
    QStringList texts;
    for (const ShownMessage &message : m_messages)
        texts.append(message.text);
    return texts;
}

} // namespace Shutterhoard::Testing
