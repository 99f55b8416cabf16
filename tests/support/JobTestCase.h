#pragma once

#include "DownloadService.h"
#include "JobSummary.h"
#include "PhotoFiles.h"
#include "Settings.h"
#include "TestHttpServer.h"

#include <QObject>
#include <QTemporaryDir>

#include <chrono>
#include <memory>

namespace Shutterhoard::Testing {

class FakeWindow;

// The second the job waits between calls to the site, made short so the tests do not wait it.
inline constexpr std::chrono::milliseconds ShortSecond{2};

// What the job's test programs share: a loopback site, the service over it, settings that
// point the job there (its API included), and a fresh folder for every test.
class JobTestCase : public QObject
{
protected:
    // From initTestCase: the site listens, and the settings name it (its short links under
    // "/short/", its photo host under "/live/").
    bool startSite();
    // From init: an empty folder, and a site without routes or recorded requests.
    bool startFresh();

    QString site(const QString &path = QString()) const;
    QString folder() const { return m_folder->path(); }
    // Download pressed in the window, with the folder's own files; returns once the job ended.
    JobSummary runJob(FakeWindow &window, std::chrono::milliseconds waitSecond = ShortSecond);
    // The same with the folder's files as a test has them answer.
    JobSummary runJob(FakeWindow &window, const PhotoFiles &files,
                      std::chrono::milliseconds waitSecond = ShortSecond);

    TestHttpServer m_server;
    DownloadService m_service;
    Settings m_settings;
    std::unique_ptr<QTemporaryDir> m_folder;
    const PhotoFiles m_files; // the job keeps a reference: it outlives every job
};

} // namespace Shutterhoard::Testing
