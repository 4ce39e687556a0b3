#include "core/velmorant.h"

#include <functional>
#include <iterator>

#include "core/camera_shake.h"
#include "core/settings_loader.h"
#include "hooks/events.h"

namespace core {

namespace {

// What the plug-in attaches, in the order it attaches it: each handler runs after the host's
// routine at its event's site. Taking down goes the other way, so that the site hooked last is
// given back first.
struct Attachment {
    plugin::EventHandlers& (*event)();
    void (*handler)();
};

constexpr Attachment Attachments[] = {
    {[]() -> plugin::EventHandlers& { return plugin::tickEvent(); }, ShakeCameraBySpeed},
    {[]() -> plugin::EventHandlers& { return plugin::initEvent(); }, LoadSettings},
};

}  // namespace

Velmorant::Velmorant() {
    for (const Attachment& attachment : Attachments) {
        plugin::EventHandlers& event = attachment.event();
        event.AddHandler(event.after, std::function<void()>(attachment.handler), 0);
    }
}

void Velmorant::TakeDown() {
    for (auto attachment = std::rbegin(Attachments); attachment != std::rend(Attachments);
         ++attachment) {
        attachment->event().RemoveAll();
    }
}

}  // namespace core
