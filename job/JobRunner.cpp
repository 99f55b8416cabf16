#include "JobRunner.h"

namespace Shutterhoard {

JobRunner::JobRunner(DownloadService &service, JobView &view, ProgressView &progress,
                     const PhotoFiles &files, const Settings &settings,
                     std::chrono::milliseconds waitSecond, QObject *parent)
    : QObject(parent)
    , m_retrieval(service, progress)
    , m_job(view, m_retrieval, files, settings, waitSecond)
{
    connect(&m_job, &DownloadJob::finished, this, [this](const JobSummary &summary) {
        m_running = false;
        Q_EMIT finished(summary);
    });
}

JobRunner::~JobRunner() = default;

void JobRunner::start(const JobRequest &request)
{
    Q_ASSERT(!m_running);
    m_running = true;
    m_job.start(request);
}

void JobRunner::stop()
{
    m_job.stop();
}

} // namespace Shutterhoard
