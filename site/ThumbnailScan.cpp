#include "ThumbnailScan.h"

#include "PhotoAddress.h"

namespace Shutterhoard {

namespace {

constexpr QStringView ImageTag = u"<img";
constexpr QStringView Source = u"src=\"";

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

// The next src=" that is an attribute of its own (not data-src or srcset) before the tag ends;
// -1 when the tag ends first (tagEnd is set) or the line does.
qsizetype findSource(QStringView line, qsizetype from, qsizetype &tagEnd)
{
    tagEnd = line.indexOf(u'>', from);
    // Searched only up to the tag's end, so a long line is read once, not once per tag.
    const QStringView tag = line.mid(from, (tagEnd < 0 ? line.size() : tagEnd) - from);
    for (qsizetype at = tag.indexOf(Source); at >= 0; at = tag.indexOf(Source, at + 1)) {
        const qsizetype source = from + at;
        if (source == 0 || isBlank(line[source - 1]))
            return source;
    }
    return -1;
}

} // namespace

void scanThumbnails(const QStringList &lines, const QUrl &page,
                    const std::function<void(const QString &)> &take,
                    const std::function<bool()> &goOn)
{
    bool inTag = false;
    for (const QString &line : lines) {
        if (goOn && !goOn())
            return;
        qsizetype at = 0;
        while (at < line.size()) {
            if (!inTag) {
                const qsizetype tag = line.indexOf(ImageTag, at);
                if (tag < 0)
                    break;
                at = tag + ImageTag.size();
                inTag = at == line.size() || isBlank(line[at]);
                continue;
            }
            qsizetype tagEnd = -1;
            const qsizetype source = findSource(line, at, tagEnd);
            if (source < 0) {
                if (tagEnd < 0)
                    break; // the tag goes on on the next line
                inTag = false;
                at = tagEnd + 1;
                continue;
            }
            const qsizetype begin = source + Source.size();
            const qsizetype end = line.indexOf(u'"', begin);
            if (end < 0)
                break;
            inTag = false;
            at = end + 1;
            if (end - begin > MaxPhotoAddressLength)
                continue;
            const QString address = resolvePhotoAddress(line.mid(begin, end - begin), page);
            if (address.size() <= MaxPhotoAddressLength && photoFileId(address) != 0)
                take(address);
        }
    }
}

} // namespace Shutterhoard
