#pragma once

#include "BrowserProfiles.h"
#include "SignIn.h"

#include <QList>
#include <QString>

namespace Shutterhoard {

// Where the browser's sign-in for a job comes from.
struct SignInSource
{
    enum class Kind { None, CookiesFile, Browser };
    Kind kind = Kind::None;
    QString path; // the cookies file, or the browser's profile (empty: the one it starts with)
    Browser browser = Browser::Firefox;
};

struct SignInRead
{
    QList<Cookie> cookies; // the site's, held in memory for one job only
    QString problem;       // the message that refuses the source; empty when it was read
};

// The site's cookies from the source: a cookies file in the Netscape format, or the cookies of
// a browser's profile in the user's folders (read from a private copy, never from the live
// store). A source that cannot be read, or holds no cookie of the site, gives the message that
// says so.
SignInRead readSignIn(const SignInSource &source, const QString &sitePrefix,
                      const UserFolders &folders = UserFolders::ofThisUser());

} // namespace Shutterhoard
