#include "core/velmorant.h"

#include <functional>

#include "core/camera_shake.h"
#include "core/settings_loader.h"
#include "hooks/events.h"

namespace core {

Velmorant::Velmorant() {
    plugin::tickEvent().AddHandler(plugin::tickEvent().after,
                                   std::function<void()>(ShakeCameraBySpeed), 0);
    plugin::initEvent().AddHandler(plugin::initEvent().after, std::function<void()>(LoadSettings),
                                   0);
}

void Velmorant::TakeDown() {
    plugin::initEvent().RemoveAll();
    plugin::tickEvent().RemoveAll();
}

}  // namespace core
