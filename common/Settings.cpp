/*
 * Fills the settings from build-time macros. The values are matched to the fields by position and
 * all are strings, so a swapped pair would still compile; keep the struct's order.
 */
#include "Settings.h"

#include "BuildSettings.h"

namespace Shutterhoard {

Settings Settings::fromBuild()
{
    return Settings{QStringLiteral(SHUTTERHOARD_SITE_PREFIX),
                    QStringLiteral(SHUTTERHOARD_EXAMPLE_PREFIX),
                    QStringLiteral(SHUTTERHOARD_HOMEPAGE_URL),
                    QStringLiteral(SHUTTERHOARD_HOMEPAGE_CAPTION),
                    QStringLiteral(SHUTTERHOARD_API_ENDPOINT),
                    QStringLiteral(SHUTTERHOARD_SHORT_PREFIX),
                    QStringLiteral(SHUTTERHOARD_PHOTO_HOST_PREFIX)};
}

} // namespace Shutterhoard
