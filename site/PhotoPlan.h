#pragma once

#include "ListedPhoto.h"
#include "PhotoSizes.h"

#include <QList>
#include <QString>

namespace Shutterhoard {

// The address fetched at an attempt (1 to PhotoAttempts).
QString attemptAddress(const QString &photo, int attempt);

// The last part of the address ("/", "\" and ":" end a part) with "_o.jpg" turned into ".jpg".
QString photoFileName(const QString &photo);

// A listed photo's name with the extension of the size's address (".jpg" when it has none).
QString listedFileName(const QString &name, const QString &address);

struct PhotoAttempt
{
    QString address;
    QString fileName;
    bool usable = false; // the name may become a file in the output folder (isUsableFileName)
};

struct PhotoPlan
{
    QString name; // as the log names the photo
    QList<PhotoAttempt> attempts;
    bool atSiteLimit = false; // its first attempt is the most the site gives out of it
};

// Every attempt at one photo, in order: a listed photo at each of its listed sizes, largest
// first; any other photo at the 11 addresses of the size ladder, all under one name.
PhotoPlan planPhoto(const QString &photo, const ListedPhoto &listing);

// Whether a derived name may become a file in the output folder: a photo file's name
// (.jpg, .jpeg, .png, .gif), not hidden, without control, format or line separator characters.
bool isUsableFileName(const QString &name);

// How the log names a photo saved under the file name: the name without its first ".jpg".
QString photoName(const QString &fileName);

// A name as a log line may show it: control, format and line or paragraph separator
// characters become U+FFFD, so no name can break a line or forge another.
QString loggedName(const QString &name);

} // namespace Shutterhoard
