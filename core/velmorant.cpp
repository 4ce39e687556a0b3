#include "core/velmorant.h"

#include <functional>

#include "core/camera_shake.h"
#include "core/settings_loader.h"
#include "hooks/events.h"

namespace core {

namespace {

// Registers `handler` to run after the host's routine at `event`'s site. Out of line: the
// handler's std::function is made and dropped here once for every event.
__attribute__((noinline)) void RunAfter(plugin::EventHandlers& event, void (*handler)()) {
    event.AddHandler(event.after, std::function<void()>(handler), 0);
}

}  // namespace

Velmorant::Velmorant() {
    RunAfter(plugin::tickEvent(), ShakeCameraBySpeed);
    RunAfter(plugin::initEvent(), LoadSettings);
}

void Velmorant::TakeDown() {
    plugin::initEvent().RemoveAll();
    plugin::tickEvent().RemoveAll();
}

}  // namespace core
