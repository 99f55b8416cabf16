#pragma once

#include "DownloadService.h"
#include "Settings.h"
#include "TestHttpServer.h"

#include <QObject>
#include <QTemporaryDir>

#include <memory>

namespace Shutterhoard::Testing {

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

    TestHttpServer m_server;
    DownloadService m_service;
    Settings m_settings;
    std::unique_ptr<QTemporaryDir> m_folder;
};

} // namespace Shutterhoard::Testing
