/*
 * Words the log line that starts a photo's saving.
 */
#include "AttemptSource.h"

#include "JobTexts.h"

namespace Shutterhoard {

QString SizeAttempts::downloadingLine() const
{
    return JobTexts::downloadingPhoto(name());
}

} // namespace Shutterhoard
