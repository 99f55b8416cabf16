#pragma once

#include <QMultiHash>
#include <QSet>
#include <QString>

namespace Shutterhoard {

// The part files that killed runs left in the folders photos are saved to, for one job. Each
// folder is read once, so a folder of many photos is not listed again for each; a photo's abandoned
// part files are removed before it is saved again, else they would stay for ever.
class AbandonedParts final
{
public:
    void removeFor(const QString &targetPath);

private:
    QSet<QString> m_readFolders;
    QMultiHash<QString, QString> m_parts; // by folder and the part key of the photo's name
};

} // namespace Shutterhoard
