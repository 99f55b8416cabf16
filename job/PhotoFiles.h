#pragma once

#include <QString>

namespace Shutterhoard {

// The file tests photo saving makes in the output folder.
class PhotoFiles
{
public:
    virtual ~PhotoFiles() = default;

    virtual bool fileExists(const QString &path) const;
    // Whether an existing file at path may be replaced by a new copy.
    virtual bool canReplace(const QString &path) const;
    // Whether something that no photo replaces (a folder, a device) stands at path.
    virtual bool isTakenByNonFile(const QString &path) const;
};

} // namespace Shutterhoard
