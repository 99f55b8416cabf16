#pragma once

#include "JobRunner.h"
#include "JobSummary.h"
#include "JobView.h"
#include "ProgressView.h"
#include "SignIn.h"
#include "SignInAccess.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <memory>

namespace Shutterhoard {
class DownloadService;
class PhotoFiles;
struct Settings;
} // namespace Shutterhoard

namespace Shutterhoard::Testing {

enum class MessageKind { Information, Confirmation };

struct ShownMessage
{
    QString text;
    MessageKind kind;
};

// A scripted front end for the job, wired by the runner as the window is: a form's entries,
// message answers given in advance, Stop pressed on cue.
class FakeWindow final : public JobView, public ProgressView
{
public:
    FakeWindow(const QString &url, const QString &folder);
    Q_DISABLE_COPY_MOVE(FakeWindow)

    // Download pressed, as the window does it: the entries checked and written back, then the
    // job started, or the check's message shown. Returns once the job has finished.
    JobSummary press(DownloadService &service, const PhotoFiles &files, const Settings &settings,
                     std::chrono::milliseconds waitSecond = std::chrono::seconds(1));

    void jobStarted() override;
    void jobEnded() override;
    void addLog(const QString &text) override;
    void showMessage(const QString &text) override;
    void ask(const QString &question, std::function<void(MessageAnswer)> answer) override;
    void showPhotos(qint64 ended, qint64 count) override { m_photoCounts.append({ended, count}); }

    void transferStarted() override {}
    void showTransferProgress(qint64, qint64, int) override {}

    const QString &urlText() const { return m_url; }
    const QString &folderText() const { return m_folder; }
    void setOnlyCurrentPage(bool chosen) { m_onlyCurrentPage = chosen; }
    void setOverwrite(bool ticked) { m_overwrite = ticked; }
    // Photos saved at once; one unless a test asks for more.
    void setTransfers(int transfers) { m_transfers = transfers; }
    // "Save Photo Details" ticked.
    void setDetails(bool ticked) { m_details = ticked; }
    // "Save Videos" ticked (it is at start).
    void setVideos(bool ticked) { m_videos = ticked; }
    // The sign-in the job reads, from a cookies file of these cookies.
    void setCookies(const QList<Cookie> &cookies);
    // The sign-in the job reads, and how it reads a browser's.
    void setSignIn(const SignInSource &source, const SignInAccess &access)
    {
        m_signIn = source;
        m_signInAccess = access;
    }
    void setLog(const QStringList &lines) { m_log = lines; }
    // Answers for the confirmation boxes, in order; information boxes answer OK.
    void setAnswers(const QList<MessageAnswer> &answers) { m_answers = answers; }
    // Questions stay open, as a user takes time, until answerOpenQuestion(); asked is told when
    // one opens.
    void keepQuestionsOpen(std::function<void()> asked) { m_asked = std::move(asked); }
    // Gives the open question its scripted answer; false when none is open.
    bool answerOpenQuestion();
    // Presses Stop when the log gets this line, as a click that comes right after it.
    void pressStopAtLog(const QString &line) { m_stopAtLog = line; }
    // Stop as the window's button does it: the job stopped, and the controls unlocked at once.
    void pressStop();
    // Runs the action when the log gets this line, as something happening meanwhile would.
    void runAtLog(const QString &line, std::function<void()> action)
    {
        m_actionAtLog = {line, std::move(action)};
    }
    // Makes addLog raise when it gets this line, as an unhandled error in a phase would.
    void throwAtLog(const QString &line) { m_throwAtLog = line; }

    // The log's lines, each kind in its own order: of every gallery (an album of a member's),
    // the lines of its listing, then those of its photos and videos, then the closing ones. Pages
    // and photos go on beside each other, so the two kinds interleave as timing has it.
    QStringList log() const;
    // The log's lines as they came.
    const QStringList &linesAsLogged() const { return m_log; }
    // Every count of ended photos shown, with the photos known then.
    const QList<std::pair<qint64, qint64>> &photoCounts() const { return m_photoCounts; }
    const QList<ShownMessage> &messages() const { return m_messages; }
    QStringList messageTexts() const;
    bool controlsEnabled() const { return m_controlsEnabled; }
    const QList<bool> &lockCalls() const { return m_lockCalls; }

private:
    void setControlsEnabled(bool enabled);

    QString m_url;
    QString m_folder;
    bool m_onlyCurrentPage = false;
    bool m_overwrite = true;
    int m_transfers = 1;
    bool m_details = false;
    bool m_videos = true;
    SignInSource m_signIn;
    SignInAccess m_signInAccess;
    QTemporaryDir m_cookiesFolder;
    bool m_controlsEnabled = true;
    std::unique_ptr<JobRunner> m_runner;
    QStringList m_log;
    QList<ShownMessage> m_messages;
    QList<std::pair<qint64, qint64>> m_photoCounts;
    QList<MessageAnswer> m_answers;
    std::function<void()> m_asked;
    std::function<void()> m_openQuestion; // answers it
    QList<bool> m_lockCalls;
    QString m_stopAtLog;
    QString m_throwAtLog;
    std::pair<QString, std::function<void()>> m_actionAtLog;
};

} // namespace Shutterhoard::Testing
