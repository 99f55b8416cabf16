#pragma once

#include <QString>

namespace Shutterhoard {

inline constexpr int PhotoAttempts = 11;

// The address fetched at an attempt (1 to 11): the original size at 1 and 9 to 11, the size
// codes "b" down to "q" at 2 to 8.
QString attemptAddress(const QString &photo, int attempt);

// The last part of the address ("/", "\" and ":" end a part) with "_o.jpg" turned into ".jpg".
QString photoFileName(const QString &photo);

// Whether a derived name may become a file in the output folder.
bool isUsableFileName(const QString &name);

// "Downloading photo (<name without its first .jpg>)"
QString downloadingPhotoLine(const QString &fileName);

QString overwriteQuestion(const QString &fileName);

} // namespace Shutterhoard
