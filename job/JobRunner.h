#pragma once

#include "DownloadJob.h"
#include "Retrieval.h"

#include <QObject>

#include <chrono>

namespace Shutterhoard {

class DownloadService;
class JobView;
class PhotoFiles;
class ProgressView;
struct JobRequest;
struct JobSummary;
struct Settings;

// The one wiring of a download job, for every front end: the retrieval over the program's
// service, reporting to the front end's views, and the job over both. A front end starts it
// with a checked request, may stop it, and hears of its end.
class JobRunner final : public QObject
{
    Q_OBJECT

public:
    JobRunner(DownloadService &service, JobView &view, ProgressView &progress,
              const PhotoFiles &files, const Settings &settings,
              std::chrono::milliseconds waitSecond = std::chrono::seconds(1),
              QObject *parent = nullptr);
    ~JobRunner() override;
    Q_DISABLE_COPY_MOVE(JobRunner)

    // Only while no job runs, and not yet finished.
    void start(const JobRequest &request);
    void stop();
    // From start until finished: a stopped job is over at once, and finished follows.
    bool isRunning() const { return m_running; }

Q_SIGNALS:
    void finished(const Shutterhoard::JobSummary &summary);

private:
    Retrieval m_retrieval;
    DownloadJob m_job;
    bool m_running = false;
};

} // namespace Shutterhoard
