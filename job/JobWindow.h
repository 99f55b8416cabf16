#pragma once

#include <QString>

namespace Shutterhoard {

enum class MessageKind {
    Information,  // answered with OK
    Confirmation, // answered with Yes, Yes to All, No, No to All or Cancel
};

enum class MessageAnswer { Ok, Yes, YesToAll, No, NoToAll, Cancel };

// Everything the download job uses of the window.
class JobWindow
{
public:
    virtual ~JobWindow() = default;

    virtual QString urlText() const = 0;
    virtual void setUrlText(const QString &text) = 0;
    virtual QString folderText() const = 0;
    virtual void setFolderText(const QString &text) = 0;
    virtual bool isOnlyCurrentPageChosen() const = 0;
    virtual bool isOverwriteTicked() const = 0;
    virtual bool isStopEnabled() const = 0;
    virtual void clearLog() = 0;
    virtual void AddLog(const QString &text) = 0;
    virtual void SetControlsEnabled(bool enabled) = 0;
    virtual MessageAnswer showMessage(const QString &text, MessageKind kind) = 0;
};

} // namespace Shutterhoard
