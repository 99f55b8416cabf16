/*
 * Reads a search's upload dates and divides its span of time into windows. searchedUploads gives
 * the span for the first window; from there toSplit names a window, split halves it, uncounted
 * finds the halves and count fills them in, until toSplit names none. split and dropEmpty move the
 * windows behind the one they change, so an index holds only until the next call of either.
 */
#include "UploadWindows.h"

#include "PhotoAddress.h"

#include <QDateTime>

#include <algorithm>

namespace Shutterhoard {

namespace {

constexpr QStringView MinUpload = u"min_upload_date";
constexpr QStringView MaxUpload = u"max_upload_date";

} // namespace

std::optional<qint64> uploadTime(QStringView text)
{
    // Twelve digits always fit 64 bits. "2024" is taken as seconds, not as a year.
    if (!text.isEmpty() && text.size() <= 12 && std::all_of(text.begin(), text.end(), isAsciiDigit))
        return text.toLongLong();
    const QDate day = QDate::fromString(text.left(10).toString(), u"yyyy-MM-dd");
    QTime time(0, 0);
    // A longer text without a blank after the day gets an invalid time, which refuses it whole.
    if (text.size() > 10)
        time = text[10] == u' ' ? QTime::fromString(text.mid(11).toString(), u"HH:mm:ss") : QTime();
    if (!day.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(day, time, Qt::UTC).toSecsSinceEpoch();
}

bool isUploadBound(QStringView name)
{
    return name == MinUpload || name == MaxUpload;
}

UploadSpan searchedUploads(const QList<std::pair<QString, QString>> &parameters, qint64 now)
{
    // The dates only ever narrow the span and may cross, leaving first after last; the constructor
    // of UploadWindows then raises last to first.
    UploadSpan span{UploadWindows::SiteStart, now};
    for (const auto &[name, value] : parameters) {
        const std::optional<qint64> time = isUploadBound(name) ? uploadTime(value) : std::nullopt;
        if (time && name == MinUpload)
            span.first = qMax(span.first, *time);
        else if (time)
            span.last = qMin(span.last, *time);
    }
    return span;
}

UploadWindows::UploadWindows(qint64 first, qint64 last, qint64 total)
    : m_windows{{first, qMax(first, last), total}}
{}

std::optional<std::size_t> UploadWindows::toSplit(qint64 limit) const
{
    if (m_windows.size() >= std::size_t(MaxWindows))
        return std::nullopt;
    for (std::size_t i = 0; i < m_windows.size(); ++i) {
        // A window not counted yet has -1 and is not above a limit of 0 or more.
        if (m_windows[i].total > limit && m_windows[i].first < m_windows[i].last)
            return i;
    }
    return std::nullopt;
}

void UploadWindows::split(std::size_t index)
{
    const UploadWindow whole = m_windows[index];
    // 10 to 15 becomes 10 to 12 and 13 to 15: no second is lost or in both.
    const qint64 middle = whole.first + (whole.last - whole.first) / 2;
    m_windows[index] = {whole.first, middle, -1};
    m_windows.insert(m_windows.begin() + qsizetype(index) + 1, {middle + 1, whole.last, -1});
}

std::optional<std::size_t> UploadWindows::uncounted() const
{
    const auto found = std::find_if(m_windows.begin(), m_windows.end(),
                                    [](const UploadWindow &window) { return window.total < 0; });
    if (found == m_windows.end())
        return std::nullopt;
    return std::size_t(found - m_windows.begin());
}

void UploadWindows::dropEmpty()
{
    m_windows.erase(std::remove_if(m_windows.begin(), m_windows.end(),
                                   [](const UploadWindow &window) { return window.total == 0; }),
                    m_windows.end());
}

} // namespace Shutterhoard
