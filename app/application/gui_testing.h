// The GUI test harness: a test program whose main starts the toolkit (under Xvfb) before the tests run,
// and helpers that pump its events.
#pragma once

#include <wx/app.h>

namespace dorevezuvi::testing {

// Runs every pending event and one idle pass (deferred deletions happen there).
inline void pump_events()
{
    for (int round = 0; round < 3; ++round) {
        while (wxTheApp->Pending())
            wxTheApp->Dispatch();
        wxTheApp->ProcessIdle();
    }
}

} // namespace dorevezuvi::testing
