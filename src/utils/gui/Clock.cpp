/*
 * Now returns the seconds from the source set by SetTimeSource if there is one, otherwise from the
 * platform's GetSeconds.
 */
#include "utils/gui/Clock.h"

#include "platform/Clock.h"

namespace Nimbrel::Utils::GUI {

namespace clock_detail {
TimeSource clockSource = nullptr;
}  // namespace clock_detail

using namespace clock_detail;

double Now()
{
    return clockSource ? clockSource() : GetSeconds();
}

void SetTimeSource(TimeSource source)
{
    // A null source returns Now to the platform clock.
    clockSource = source;
}

}  // namespace Nimbrel::Utils::GUI
