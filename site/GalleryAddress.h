#pragma once

#include <QString>
#include <QStringList>

namespace Shutterhoard {

// The first non-empty og:url value on the same line as, and after, its marker; or empty.
QString scanOgUrl(const QStringList &lines);

// A tag address cut after the "/" that begins the first "/page" following "/tags/".
QString cutTagAddress(const QString &address);

QString withClosingSlash(const QString &address);

} // namespace Shutterhoard
