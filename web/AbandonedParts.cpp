/*
 * Lists the part files of a target's folder on the first call for it, then removes the ones that
 * belong to each target from that list.
 */
#include "AbandonedParts.h"

#include "PartFile.h"

#include <QFileInfo>

namespace Shutterhoard {

void AbandonedParts::removeFor(const QString &targetPath)
{
    const QFileInfo target(targetPath);
    const QString folder = target.absolutePath() + u'/';
    if (!m_readFolders.contains(folder)) {
        // Noted even when no part file is found, so an empty folder is not read again either.
        m_readFolders.insert(folder);
        const QMultiHash<QString, QString> parts = PartFile::partFilesIn(folder);
        for (auto part = parts.cbegin(); part != parts.cend(); ++part)
            m_parts.insert(folder + part.key(), part.value());
    }
    const QString key = folder + PartFile::partKey(target.fileName());
    for (const QString &part : m_parts.values(key))
        PartFile::removeIfAbandoned(part);
    m_parts.remove(key);
}

} // namespace Shutterhoard
