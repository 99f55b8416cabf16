#pragma once

#include "JobView.h"

#include <QString>

class QWidget;

namespace Shutterhoard {

// The job's modal box: information with OK; the overwrite question with Yes, Yes to All, No,
// No to All and Cancel, where Escape and closing the box answer Cancel.
MessageAnswer showJobMessage(QWidget *parent, const QString &text, MessageKind kind);

} // namespace Shutterhoard
