#pragma once

#include "SignIn.h"

#include <QDir>
#include <QList>
#include <QString>

namespace Shutterhoard {

// Where the browser's sign-in for a job comes from.
struct SignInSource
{
    enum class Kind { None, CookiesFile, Firefox };
    Kind kind = Kind::None;
    QString path; // the cookies file, or the Firefox profile's name (empty: the default one)
};

struct SignInRead
{
    QList<Cookie> cookies; // the site's, held in memory for one job only
    QString problem;       // the message that refuses the source; empty when it was read
};

// The site's cookies from the source: a cookies file in the Netscape format, or the cookies of a
// Firefox profile under home (its cookies.sqlite read as it is, never locked or changed). A
// source that cannot be read, or holds no cookie of the site, gives the message that says so.
SignInRead readSignIn(const SignInSource &source, const QString &sitePrefix,
                      const QString &home = QDir::homePath());

} // namespace Shutterhoard
