#pragma once

#include <QObject>

namespace Shutterhoard {

// What saves one gallery of a job into one folder: a gallery, a photo, an album of a member's.
// It ends with one call of its end; cancel ends it at once, with no call after.
class JobPart : public QObject
{
    Q_OBJECT

public:
    // How it ended.
    enum class End {
        Saved,           // every photo listed has ended
        FirstPageUnread, // nothing could be listed: its first page could not be read
        NoPhotos,        // nothing could be listed: no page or answer named a photo
        Stopped,         // Cancel to the question, or a folder that refuses writing
    };

    using QObject::QObject;
    virtual void cancel() = 0;
};

} // namespace Shutterhoard
