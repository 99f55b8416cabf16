#pragma once

#include <QString>
#include <QStringView>
#include <QUrl>

namespace Shutterhoard {

// A longer image address is no photo's: it is never offered, fetched, named or logged.
inline constexpr qsizetype MaxPhotoAddressLength = 8192;

bool isAsciiDigit(QChar c);
bool isHexDigit(QChar c);
// An ASCII letter or digit: what the photo host's ids, secrets and extensions are made of.
bool isAsciiLetterOrDigit(QChar c);
// Whether every character of the text is one (an empty text is).
bool isAsciiLettersAndDigits(QStringView text);

// Resolves an address without a scheme (relative, or starting with "//") against its page.
QString resolvePhotoAddress(QString candidate, const QUrl &page);

// Whether the address is one the transfers take (http or https).
bool isWebAddress(const QString &address);

// The photo id when the address's last part names a photo file as the photo host writes it,
// "<digits>_<hex secret>[_<size>].<jpg|jpeg|png|gif>"; 0 otherwise.
quint64 photoFileId(QStringView address);

// The same for a file name the photo host also writes in its download form, with "_d" before the
// extension.
quint64 imageFilePhotoId(QStringView name);

} // namespace Shutterhoard
