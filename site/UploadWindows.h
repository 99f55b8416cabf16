#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <optional>
#include <utility>
#include <vector>

namespace Shutterhoard {

// One span of upload times, in Unix seconds, both ends included, and how many photos a search
// counted in it (-1: not asked yet).
struct UploadWindow
{
    qint64 first = 0;
    qint64 last = 0;
    qint64 total = -1;
};

// A span of upload times, in Unix seconds, both ends included.
struct UploadSpan
{
    qint64 first = 0;
    qint64 last = 0;
};

// An upload date as the API takes it: Unix seconds, or a day ("YYYY-MM-DD") or a moment
// ("YYYY-MM-DD HH:MM:SS") in UTC; nothing when it is neither.
std::optional<qint64> uploadTime(QStringView text);
// Whether the parameter bounds a search's upload dates (min_upload_date, max_upload_date).
bool isUploadBound(QStringView name);
// The span a search may find photos in: from the site's start to now, within the search's own
// upload dates where its parameters give them.
UploadSpan searchedUploads(const QList<std::pair<QString, QString>> &parameters, qint64 now);

// A search the site cuts short, divided into spans of upload times, each small enough to be
// listed whole, in the order of their times. A span of one second cannot be divided further.
class UploadWindows
{
public:
    // The site's first upload: no photo is older.
    static constexpr qint64 SiteStart = 1072915200; // 2004-01-01 00:00:00 UTC
    static constexpr int MaxWindows = 64;

    UploadWindows(qint64 first, qint64 last, qint64 total);

    // The first span counted above limit that may still be divided, while spans may be added.
    std::optional<std::size_t> toSplit(qint64 limit) const;
    // Divides the span in two halves, both of them to be counted.
    void split(std::size_t index);
    // The first span not counted yet.
    std::optional<std::size_t> uncounted() const;
    void count(std::size_t index, qint64 total) { m_windows[index].total = total; }
    // Leaves out the spans that hold nothing.
    void dropEmpty();

    const std::vector<UploadWindow> &windows() const { return m_windows; }

private:
    std::vector<UploadWindow> m_windows;
};

} // namespace Shutterhoard
