/*
 * Creates and destroys the shared session where CurlSession is a complete type, as unique_ptr's
 * deleter requires.
 */
#include "DownloadService.h"

#include "CurlSession.h"

#include <QFile>

namespace Shutterhoard {

DownloadService::DownloadService(std::chrono::milliseconds stallTimeout)
    : m_session(std::make_unique<CurlSession>())
    , m_options{stallTimeout}
{}

DownloadService::~DownloadService() = default;

void DownloadService::setCertificateAuthorityFile(const QString &pemFile)
{
    // Kept as bytes in the file system's encoding.
    m_options.authorityFile = QFile::encodeName(pemFile);
}

} // namespace Shutterhoard
