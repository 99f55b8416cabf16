#pragma once

#include <QString>

namespace Shutterhoard {

enum class MessageKind {
    Information,  // answered with OK
    Confirmation, // answered with Yes, Yes to All, No, No to All or Cancel
};

enum class MessageAnswer { Ok, Yes, YesToAll, No, NoToAll, Cancel };

// What the download job reports to its front end.
class JobView
{
public:
    virtual ~JobView() = default;

    // The log is emptied and the request's controls locked until jobEnded.
    virtual void jobStarted() = 0;
    virtual void jobEnded() = 0;
    virtual void addLog(const QString &text) = 0;
    virtual MessageAnswer showMessage(const QString &text, MessageKind kind) = 0;
    // Of the photos the job knows it saves, how many have ended (saved, kept or failed).
    virtual void showPhotos(qint64 ended, qint64 count) = 0;
};

} // namespace Shutterhoard
