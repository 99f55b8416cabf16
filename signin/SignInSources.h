#pragma once

#include "SignIn.h"
#include "SignInAccess.h"
#include "SignInSource.h"

#include <QList>
#include <QString>

#include <functional>

namespace Shutterhoard {

struct SignInRead
{
    QList<Cookie> cookies; // the site's, held in memory for one job only
    QString problem;       // the message that refuses the source; empty when it was read
};

// The site's cookies from the source: a cookies file in the Netscape format, or the cookies of
// a browser's profile in the user's folders (read from a private copy, never from the live
// store). A source that cannot be read, or holds no cookie of the site, gives the message that
// says so. It may take long (a large store, a keyring's prompt): it is read off the window's
// thread, and gives up once goesOn says the job no longer wants it.
SignInRead readSignIn(const SignInSource &source, const QString &sitePrefix,
                      const SignInAccess &access, const std::function<bool()> &goesOn);

// How the job's log names the source: the browser by its name, a file by its quoted path.
QString signInSourceName(const SignInSource &source);

} // namespace Shutterhoard
