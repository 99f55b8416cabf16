#pragma once

#include <QString>

namespace Shutterhoard {

// The browsers whose sign-in a job may use.
enum class Browser { Firefox, Chromium, Chrome, Brave, Edge, Vivaldi, Opera };

// Where a job's sign-in comes from; the job reads it as its first step.
struct SignInSource
{
    enum class Kind { None, CookiesFile, Browser };
    Kind kind = Kind::None;
    QString path; // the cookies file, or the browser's profile (empty: the one it starts with)
    Browser browser = Browser::Firefox;
};

} // namespace Shutterhoard
