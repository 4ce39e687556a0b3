#include "hooks/events.h"

namespace plugin {

// Cold: only start-up and take-down reach an event by its accessor, and code kept cold is kept
// small.

__attribute__((cold)) TickEvent& tickEvent() {
    static TickEvent event;
    return event;
}

__attribute__((cold)) InitEvent& initEvent() {
    static InitEvent event;
    return event;
}

}  // namespace plugin
