/*
 * Runs a list of requests through one job runner, one at a time. Starting launches the first; each
 * time the runner reports an end, that job's status is merged into the overall one and the next
 * request is launched. The sequence reports its own end after the last job, or earlier when a job
 * was stopped or refused or a stop was asked for, so the status is to be read after that signal.
 */
#include "JobSequence.h"

#include "ConsoleView.h"
#include "JobRunner.h"
#include "JobSummary.h"

namespace Shutterhoard {

int exitStatus(const JobSummary &summary)
{
    if (summary.end == JobSummary::End::Refused)
        return ExitStatus::Refused;
    const bool whole =
        summary.end == JobSummary::End::Done && summary.failed == 0 && summary.albumsFailed == 0;
    return whole ? ExitStatus::Saved : ExitStatus::NotAllSaved;
}

JobSequence::JobSequence(JobRunner &runner, ConsoleView &console, QList<JobRequest> requests,
                         QObject *parent)
    : QObject(parent)
    , m_runner(runner)
    , m_console(console)
    , m_requests(std::move(requests))
{
    connect(&m_runner, &JobRunner::finished, this, &JobSequence::jobFinished);
}

void JobSequence::start()
{
    startNext();
}

void JobSequence::stop()
{
    // Set before the runner is told, so that jobFinished already sees it if the job's end is
    // reported from within the call.
    m_stopped = true;
    m_runner.stop();
}

void JobSequence::startNext()
{
    // Needs a request still waiting. The index moves on first, so m_next is then the address's
    // number counted from 1.
    const JobRequest &request = m_requests[m_next++];
    // The address is filled in last, so a percent sign and digit inside it are not taken for a
    // marker.
    if (m_requests.size() > 1)
        m_console.addLog(QStringLiteral("Address %1 of %2: %3")
                             .arg(m_next)
                             .arg(m_requests.size())
                             .arg(request.address));
    m_runner.start(request);
}

void JobSequence::jobFinished(const JobSummary &summary)
{
    const int status = exitStatus(summary);
    // The statuses grow with severity, so the larger is the worse: jobs ending in 0, 1 and 0 give
    // 1.
    m_status = qMax(m_status, status);
    if (status == ExitStatus::Saved)
        ++m_savedWhole;
    // A sign-in that cannot be read is refused for every address alike.
    const bool goesOn =
        summary.end != JobSummary::End::Stopped && summary.end != JobSummary::End::Refused;
    if (!m_stopped && goesOn && m_next < m_requests.size()) {
        startNext();
        return;
    }
    if (m_requests.size() > 1)
        m_console.addLog(QStringLiteral("Saved %1 of %2 addresses whole.")
                             .arg(m_savedWhole)
                             .arg(m_requests.size()));
    Q_EMIT finished();
}

} // namespace Shutterhoard
