// The scan of a page's model line for its photos and the gallery's count.
#include "FuzzSupport.h"
#include "PageModel.h"

#include <QSet>

using namespace Shutterhoard;
using namespace Shutterhoard::Fuzzing;

// Most of the properties concern the photos of a model, so an input that yields none ends early
// without a finding.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString line = textOf(data, size);
    const std::optional<PageModel> model =
        scanModelLine(line, QUrl(QStringLiteral("https://www.flickr.com/photos/x/")));
    if (!model)
        return 0;
    // Checked in this direction only: a line that looks like a model line may still fail to give a
    // model.
    require(isModelLine(line), "a model comes only from a model line");
    for (const ListedPhoto &photo : model->photos) {
        require(photo.id != 0 && !photo.sizes.isEmpty(), "a listed photo has an id and sizes");
        require(photo.sizes.size() <= MaxListedSizes, "the sizes tried are bounded");
        require(QSet<QString>(photo.sizes.begin(), photo.sizes.end()).size() == photo.sizes.size(),
                "each size is tried once");
        // isLetter() accepts letters of every script, so the limit of 128 narrows it to ASCII
        // ones.
        for (const QChar c : photo.name)
            require(c.isDigit() || c == u'_' || (c.unicode() < 128 && c.isLetter()),
                    "a name holds digits, letters and one underscore only");
        // Each address must carry its own scheme, so one left relative to the page's URL would
        // break this property.
        for (const QString &address : photo.sizes)
            require(address.startsWith(u"http://", Qt::CaseInsensitive) ||
                        address.startsWith(u"https://", Qt::CaseInsensitive),
                    "only web addresses are fetched");
    }
    return 0;
}
