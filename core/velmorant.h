#pragma once

namespace core {

// The plug-in: building it attaches the tick handler to the tick event and then the settings
// loader to the init event, both after the host's own routine. It holds nothing; the events
// own the handlers and take them down at unload.
class Velmorant {
public:
    Velmorant();

    // Takes down whatever a construction that ran out of memory part way attached: the
    // handlers go and every hooked site is given back.
    static void TakeDown();
};

}  // namespace core
