#include "ListedPhoto.h"

#include "PhotoAddress.h"

#include <QVarLengthArray>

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

// A photo's sizes differ in their last characters: compared from there, most pairs differ at once.
bool sameAddress(const QString &a, const QString &b)
{
    return a.size() == b.size() && std::equal(a.crbegin(), a.crend(), b.crbegin());
}

} // namespace

QString listedId(const QString &id)
{
    return !id.isEmpty() && id.size() <= 19 && std::all_of(id.begin(), id.end(), isAsciiDigit)
               ? id
               : QString();
}

QString listedId(const QJsonValue &id)
{
    if (id.isString())
        return listedId(id.toString());
    const double number = id.toDouble(-1);
    return number >= 1 && number < LargestExactInteger && number == double(qint64(number))
               ? QString::number(qint64(number))
               : QString();
}

QStringList orderedSizes(QList<ListedSize> sizes)
{
    // Keys sorted in place of the sizes, the listed place last: the order of a stable sort,
    // with nothing moved or allocated for a photo's few sizes.
    struct Key
    {
        double pixels;
        bool original;
        qsizetype at;
    };
    QVarLengthArray<Key, MaxListedSizes> keys;
    for (qsizetype at = 0; at < sizes.size(); ++at)
        keys.append({pixels(sizes[at]), sizes[at].original, at});
    std::sort(keys.begin(), keys.end(), [](const Key &a, const Key &b) {
        if (a.pixels != b.pixels)
            return a.pixels > b.pixels;
        if (a.original != b.original)
            return a.original;
        return a.at < b.at;
    });
    QStringList addresses;
    addresses.reserve(qMin(sizes.size(), MaxListedSizes));
    for (const Key &key : keys) {
        if (addresses.size() == MaxListedSizes)
            break;
        QString &address = sizes[key.at].address;
        if (std::none_of(addresses.cbegin(), addresses.cend(),
                         [&address](const QString &taken) { return sameAddress(taken, address); }))
            addresses.append(std::move(address));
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

std::optional<ListedPhoto> listedPhoto(const QString &id, const QString &secret,
                                       QList<ListedSize> sizes)
{
    double longest = 0;
    bool original = false;
    for (const ListedSize &size : sizes) {
        longest = qMax(longest, qMax(size.width, size.height));
        original |= size.original;
    }
    const quint64 number = id.toULongLong();
    if (number == 0)
        return std::nullopt;
    ListedPhoto photo{number, QString(), orderedSizes(std::move(sizes))};
    if (photo.sizes.isEmpty())
        return std::nullopt;
    photo.atSiteLimit = !original && longest == SiteLimitPixels;
    // The regular secret, shared by the sizes below 1600 pixels, names the file as the same
    // photo's thumbnail would.
    photo.name = !secret.isEmpty() && secret.size() <= 64 && isAsciiLettersAndDigits(secret)
                     ? id + u'_' + secret
                     : id;
    return photo;
}

} // namespace Shutterhoard
