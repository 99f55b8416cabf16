#pragma once

#include <QSet>
#include <QString>

namespace Shutterhoard {

inline constexpr qsizetype MaxAlbumFolderCharacters = 100;

// The name of the folder an album's photos go into, from its title as the site gives it: every
// character that cannot stand in a file name on a common desktop ("/ \ : * ? " < > |", control,
// format and line or paragraph separator characters) becomes "_", blanks and dots go from both
// ends, the rest is cut to 100 characters. An empty name is the album's id; a name an earlier
// album took (taken holds them case folded) gets " (<id>)". Never "", "." or "..", never a path.
QString albumFolderName(const QString &title, const QString &albumId, const QSet<QString> &taken);

} // namespace Shutterhoard
