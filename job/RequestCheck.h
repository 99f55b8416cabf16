#pragma once

#include "Settings.h"

#include <QString>

namespace Shutterhoard {

// Removes every character of code 32 or less from both ends.
QString trimControls(const QString &text);

// The message that refuses the address, or an empty text when the address passes.
QString addressProblem(const QString &address, const Settings &settings);

} // namespace Shutterhoard
