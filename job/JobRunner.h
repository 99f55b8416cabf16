#pragma once

#include "JobSummary.h"
#include "RequestCheck.h"
#include "SignInAccess.h"

#include <QObject>
#include <QPointer>

#include <chrono>

namespace Shutterhoard {

class DownloadJob;
class DownloadService;
class JobView;
class PhotoFiles;
class ProgressView;
struct Settings;

// The one wiring of download jobs, for every front end: each start makes a job of its own over
// the program's service, reporting to the front end's views, which is dropped once it has
// ended. A front end starts it with a checked request, may stop it, and hears of its end. Made
// as the program starts, it removes the store copies a killed run left.
class JobRunner final : public QObject
{
    Q_OBJECT

public:
    JobRunner(DownloadService &service, JobView &view, ProgressView &progress,
              const PhotoFiles &files, const SignInAccess &signInAccess, const Settings &settings,
              std::chrono::milliseconds waitSecond = std::chrono::seconds(1),
              QObject *parent = nullptr);
    ~JobRunner() override;
    Q_DISABLE_COPY_MOVE(JobRunner)

    // Only while no job runs.
    void start(const JobRequest &request);
    void stop();
    // From start until finished: a stopped job is over at once, and finished follows.
    bool isRunning() const { return !m_job.isNull(); }

Q_SIGNALS:
    void finished(const Shutterhoard::JobSummary &summary);

private:
    DownloadService &m_service;
    JobView &m_view;
    ProgressView &m_progress;
    const PhotoFiles &m_files;
    const SignInAccess m_signInAccess;
    const Settings &m_settings;
    const std::chrono::milliseconds m_waitSecond;
    QPointer<DownloadJob> m_job;
};

} // namespace Shutterhoard
