/*
 * Sets up what a job run needs. startSite() goes first, since the settings are built from the
 * listening server's address; startFresh() then renews the folder and empties the server before
 * each test, leaving the settings valid.
 */
#include "JobTestCase.h"

#include "FakeWindow.h"

namespace Shutterhoard::Testing {

bool JobTestCase::startSite()
{
    if (!m_server.listen())
        return false;
    // Filled by position, so the order must follow the fields of Settings.
    m_settings = Settings{site(),
                          QStringLiteral("https://flickr.com/"),
                          QString(),
                          QString(),
                          site(QStringLiteral("services/rest")),
                          site(QStringLiteral("short/")),
                          site(QStringLiteral("live/"))};
    return true;
}

bool JobTestCase::startFresh()
{
    // Replacing the pointer also deletes the previous test's folder from disk.
    m_folder = std::make_unique<QTemporaryDir>();
    m_server.clearRoutes();
    m_server.clearRequests();
    return m_folder->isValid();
}

JobSummary JobTestCase::runJob(FakeWindow &window, std::chrono::milliseconds waitSecond)
{
    return runJob(window, m_files, waitSecond);
}

JobSummary JobTestCase::runJob(FakeWindow &window, const PhotoFiles &files,
                               std::chrono::milliseconds waitSecond)
{
    return window.press(m_service, files, m_settings, waitSecond);
}

QString JobTestCase::site(const QString &path) const
{
    return m_server.url(QLatin1Char('/') + path);
}

} // namespace Shutterhoard::Testing
