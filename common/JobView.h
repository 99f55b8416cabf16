#pragma once

#include <QString>

#include <functional>

namespace Shutterhoard {

enum class MessageAnswer { Ok, Yes, YesToAll, No, NoToAll, Cancel };

// What the download job reports to its front end. The job never waits in these calls: it goes
// on from events, an answer among them.
class JobView
{
public:
    virtual ~JobView() = default;

    // The log is emptied and the request's controls locked until jobEnded.
    virtual void jobStarted() = 0;
    virtual void jobEnded() = 0;
    virtual void addLog(const QString &text) = 0;
    // A message answered with OK; the job does not wait for it.
    virtual void showMessage(const QString &text) = 0;
    // The overwrite question, answered with Yes, Yes to All, No, No to All or Cancel through
    // answer, once, at once or later; an answer that comes after the job ended is not heard.
    virtual void ask(const QString &question, std::function<void(MessageAnswer)> answer) = 0;
    // Of the photos the job knows it saves, how many have ended (saved, kept or failed).
    virtual void showPhotos(qint64 ended, qint64 count) = 0;
};

} // namespace Shutterhoard
