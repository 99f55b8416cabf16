#pragma once

#include "RequestCheck.h"

#include <QList>
#include <QObject>

namespace Shutterhoard {

class ConsoleView;
class JobRunner;
struct JobSummary;

// The command line's exit statuses: every photo saved or kept by choice; some photo or album
// failed, or a message ended a job; the request or the options refused.
namespace ExitStatus {
inline constexpr int Saved = 0;
inline constexpr int NotAllSaved = 1;
inline constexpr int Refused = 2;
} // namespace ExitStatus

int exitStatus(const JobSummary &summary);

// The addresses of one run saved one after another, each as if run alone: a line as each
// starts, a summary at the end when there were several; its status is the worst of theirs.
class JobSequence final : public QObject
{
    Q_OBJECT

public:
    JobSequence(JobRunner &runner, ConsoleView &console, QList<JobRequest> requests,
                QObject *parent = nullptr);

    void start();
    // The job under way stops, and no later one starts.
    void stop();
    int status() const { return m_status; }

Q_SIGNALS:
    void finished();

private:
    void startNext();
    void jobFinished(const JobSummary &summary);

    JobRunner &m_runner;
    ConsoleView &m_console;
    const QList<JobRequest> m_requests;
    qsizetype m_next = 0;
    qsizetype m_savedWhole = 0;
    bool m_stopped = false;
    int m_status = ExitStatus::Saved;
};

} // namespace Shutterhoard
