#include "ListedPhoto.h"

#include "PhotoAddress.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace Shutterhoard {

namespace {

constexpr double LargestExactInteger = 9007199254740992.0;

double pixels(const ListedSize &size)
{
    return qMax(0.0, size.width) * qMax(0.0, size.height);
}

} // namespace

QString listedId(const QJsonValue &id)
{
    if (id.isString()) {
        const QString text = id.toString();
        return !text.isEmpty() && text.size() <= 19 &&
                       std::all_of(text.begin(), text.end(), isAsciiDigit)
                   ? text
                   : QString();
    }
    const double number = id.toDouble(-1);
    return number >= 1 && number < LargestExactInteger && number == double(qint64(number))
               ? QString::number(qint64(number))
               : QString();
}

QStringList orderedSizes(QList<ListedSize> sizes)
{
    std::stable_sort(sizes.begin(), sizes.end(), [](const ListedSize &a, const ListedSize &b) {
        const double pixelsA = pixels(a);
        const double pixelsB = pixels(b);
        return pixelsA != pixelsB ? pixelsA > pixelsB : a.original && !b.original;
    });
    QStringList addresses;
    addresses.reserve(qMin(sizes.size(), MaxListedSizes));
    for (ListedSize &size : sizes) {
        if (addresses.size() == MaxListedSizes)
            break;
        if (!addresses.contains(size.address))
            addresses.append(std::move(size.address));
    }
    return addresses;
}

std::optional<double> listedNumber(const QJsonValue &value)
{
    if (value.isDouble())
        return value.toDouble();
    if (!value.isString())
        return std::nullopt;
    // Listings write their numbers as plain ASCII: read as such, without the locale's parse.
    const QString text = value.toString();
    std::array<char, 32> ascii{};
    if (text.isEmpty() || text.size() > qsizetype(ascii.size()))
        return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0x80)
            return std::nullopt;
        ascii[std::size_t(i)] = char(c);
    }
    double number = 0;
    const char *end = ascii.data() + text.size();
    const std::from_chars_result read = std::from_chars(ascii.data(), end, number);
    if (read.ec != std::errc() || read.ptr != end || !std::isfinite(number))
        return std::nullopt;
    return number;
}

std::optional<ListedPhoto> listedPhoto(const QString &id, const QJsonValue &secret,
                                       QList<ListedSize> sizes)
{
    double longest = 0;
    bool original = false;
    for (const ListedSize &size : sizes) {
        longest = qMax(longest, qMax(size.width, size.height));
        original |= size.original;
    }
    ListedPhoto photo{id.toULongLong(), id, orderedSizes(std::move(sizes))};
    photo.atSiteLimit = !original && longest == SiteLimitPixels;
    if (photo.id == 0 || photo.sizes.isEmpty())
        return std::nullopt;
    // The regular secret, shared by the sizes below 1600 pixels, names the file as the same
    // photo's thumbnail would.
    const QString secretText = secret.toString();
    if (!secretText.isEmpty() && secretText.size() <= 64 && isAsciiLettersAndDigits(secretText))
        photo.name += u'_' + secretText;
    return photo;
}

} // namespace Shutterhoard
