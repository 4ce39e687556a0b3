#pragma once

#include "hooks/base_event.h"
#include "host/host_game.h"

namespace plugin {

// Runs on every game tick, after the host's routine at the tick site.
using TickEvent = BaseEventI<patch::function_hooker,
                             RefList<host::TickSite, 1001, 0, 0, 0, host::TickSite, 1002, 0, 0, 0>,
                             ArgPick<ArgTypes<>>, void()>;
// Runs when the host loads its settings, after the host's routine at the init site.
using InitEvent = BaseEventI<patch::function_hooker,
                             RefList<host::InitSite, 1001, 0, 0, 0, host::InitSite, 1002, 0, 0, 0>,
                             ArgPick<ArgTypes<>>, void()>;

// Each event is created on first use and destroyed at unload, after the hooks it installed.
TickEvent& tickEvent();
InitEvent& initEvent();

}  // namespace plugin
