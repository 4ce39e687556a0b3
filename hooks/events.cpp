#include "hooks/events.h"

namespace plugin {

TickEvent& tickEvent() {
    static TickEvent event;
    return event;
}

InitEvent& initEvent() {
    static InitEvent event;
    return event;
}

}  // namespace plugin
