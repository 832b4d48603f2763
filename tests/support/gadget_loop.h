// The maker's main loop for toolkit tests: event passes that wait for input,
// with the close button quitting, until the scripted backend has run dry and
// sent it.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "gadgets/event_pass.h"
#include "gadgets/gui.h"

// Runs eventPass(gui, 1, 1) until quitRequested; answers every gadget that
// fired, in order, and tells onFire of each as it fires (at that virtual
// time). A script that never ends fails the test after 100000 passes.
inline std::vector<Gadget*> runMainLoop(Gui* gui, const std::function<void(Gadget*)>& onFire = {}) {
    std::vector<Gadget*> fired;
    for (int passes = 0; !gui->quitRequested && passes < 100000; ++passes) {
        eventPass(gui, 1, 1);
        if (gui->firedGadget == nullptr) continue;
        fired.push_back(gui->firedGadget);
        if (onFire) onFire(gui->firedGadget);
    }
    EXPECT_TRUE(gui->quitRequested) << "script never ended";
    return fired;
}
