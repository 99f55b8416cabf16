#pragma once

#include "JobView.h"

#include <QString>

class QWidget;

namespace Shutterhoard {

enum class MessageKind {
    Information,  // answered with OK
    Confirmation, // answered with Yes, Yes to All, No, No to All or Cancel
};

// The job's modal box: information with OK; the overwrite question with Yes, Yes to All, No,
// No to All and Cancel, where Escape and closing the box answer Cancel.
MessageAnswer showJobMessage(QWidget *parent, const QString &text, MessageKind kind);

} // namespace Shutterhoard
