// The file name of a photo address: never a separator, never outside the output folder.
#include "FuzzSupport.h"
#include "PhotoPlan.h"

#include <QDir>

using namespace Shutterhoard;
using namespace Shutterhoard::Fuzzing;

// The first checks hold for any input; those after the early return hold only for names that
// isUsableFileName() accepts.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString address = textOf(data, size);
    const QString name = photoFileName(address);
    require(!name.contains(u'/') && !name.contains(u'\\') && !name.contains(u':'),
            "a file name holds no separator");
    // The second condition exempts addresses containing "_o.jpg", whose name need not be their
    // ending.
    require(address.endsWith(name) || address.contains(QStringLiteral("_o.jpg")),
            "a file name comes from the address's last part");
    if (!isUsableFileName(name))
        return 0;
    require(name != u"." && name != u".." && !name.isEmpty() && !name.contains(QChar(u'\0')),
            "a usable name is a real name");
    const QString folder = QStringLiteral("/output/folder");
    // cleanPath resolves dots in the text alone: a name of ".." would give "/output" and fail the
    // next check.
    const QString target = QDir::cleanPath(folder + u'/' + name);
    require(target.startsWith(folder + u'/') && target.size() > folder.size() + 1,
            "the target lies inside the output folder");
    return 0;
}
