// A search the site cuts short at its limit, listed in spans of upload times small enough to be
// listed whole, within the search's own upload dates: the site counts each span before it is
// listed.
#include "ApiListing.h"

#include "JobTexts.h"
#include "JobView.h"

namespace Shutterhoard {

ApiListing::Parameters ApiListing::windowParameters(const SharedListing &listing,
                                                    std::size_t window) const
{
    const UploadWindow &span = listing->windows->windows()[window];
    Parameters asked;
    for (const auto &parameter : listing->parameters) {
        if (!isUploadBound(parameter.first))
            asked.append(parameter); // the span lies within the search's own
    }
    asked.append({QStringLiteral("min_upload_date"), QString::number(span.first)});
    asked.append({QStringLiteral("max_upload_date"), QString::number(span.last)});
    return asked;
}

void ApiListing::countWindows(const SharedListing &listing)
{
    UploadWindows &windows = *listing->windows;
    std::optional<std::size_t> uncounted = windows.uncounted();
    if (!uncounted) {
        const std::optional<std::size_t> wide = windows.toSplit(listing->gallery.rule().maxListed);
        // Two counts for each division, and a listing call left for each span after it.
        if (wide && listing->calls + 2 + int(windows.windows().size()) + 1 < MaxCalls) {
            windows.split(*wide);
            uncounted = wide;
        }
    }
    if (!uncounted) {
        windows.dropEmpty();
        m_view.addLog(JobTexts::listingWindows(qsizetype(windows.windows().size())));
        listing->window = 0;
        if (windows.windows().empty())
            listing->ended(End::Listed);
        else
            listPage(listing, 1);
        return;
    }
    // A count alone: one photo a page.
    Parameters asked = windowParameters(listing, *uncounted);
    for (auto &[name, value] : asked) {
        if (name == u"per_page")
            value = QStringLiteral("1");
    }
    asked.append({QStringLiteral("page"), QStringLiteral("1")});
    ++listing->calls;
    call(listing->gallery.rule().method.toString(), asked, listing->read,
         [this, listing, index = *uncounted](std::optional<ApiAnswer> answer) {
             if (!answer || answer->stat != ApiAnswer::Stat::Ok) {
                 listing->ended(End::Failed);
                 return;
             }
             // A span holds at least what its answer listed, whatever its count says.
             listing->windows->count(index, qMax<qint64>(answer->total, answer->photos.size()));
             countWindows(listing);
         });
}

void ApiListing::listNextWindow(const SharedListing &listing)
{
    if (!listing->windows || listing->window + 1 >= listing->windows->windows().size()) {
        listing->ended(End::Listed);
        return;
    }
    ++listing->window;
    listPage(listing, 1);
}

} // namespace Shutterhoard
