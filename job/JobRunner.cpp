/*
 * Makes a new DownloadJob for each start and passes its end on. m_job is set from start until the
 * job's finished arrives, which is what isRunning reports.
 */
#include "JobRunner.h"

#include "DownloadJob.h"

namespace Shutterhoard {

JobRunner::JobRunner(DownloadService &service, JobView &view, ProgressView &progress,
                     const PhotoFiles &files, const SignInAccess &signInAccess,
                     const Settings &settings, std::chrono::milliseconds waitSecond,
                     QObject *parent)
    : QObject(parent)
    , m_service(service)
    , m_view(view)
    , m_progress(progress)
    , m_files(files)
    , m_signInAccess(signInAccess)
    , m_settings(settings)
    , m_waitSecond(waitSecond)
{
    removeLeftCopies(m_signInAccess.copies);
}

JobRunner::~JobRunner() = default;

void JobRunner::start(const JobRequest &request)
{
    Q_ASSERT(!m_job);
    m_job = new DownloadJob(m_service, m_view, m_progress, m_files, m_signInAccess, m_settings,
                            request, m_waitSecond, this);
    connect(m_job, &DownloadJob::finished, this, [this](const JobSummary &summary) {
        // The job may be what called: it goes once this event is over.
        m_job->deleteLater();
        // Cleared before the signal goes out, so a listener may call start again from its slot
        // without tripping the assertion there.
        m_job.clear();
        Q_EMIT finished(summary);
    });
    m_job->start();
}

void JobRunner::stop()
{
    // m_job is left set here: the finished handler clears it, so a start straight after stop is
    // still too early.
    if (m_job)
        m_job->stop();
}

} // namespace Shutterhoard
