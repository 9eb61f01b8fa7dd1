#include "window/waylandframes.h"

#include <wayland-client.h>

#include <cstdint>
#include <cstring>
#include <memory>

namespace {

void Announced(void *data, wl_registry * /*registry*/, std::uint32_t /*name*/,
               const char *interface, std::uint32_t /*version*/)
{
    if (std::strcmp(interface, "zxdg_decoration_manager_v1") == 0) {
        *static_cast<bool *>(data) = true;
    }
}

void Withdrawn(void * /*data*/, wl_registry * /*registry*/, std::uint32_t /*name*/) {}

constexpr wl_registry_listener RegistryListener{Announced, Withdrawn};

} // namespace

WaylandFrames AskWaylandFrames()
{
    const std::unique_ptr<wl_display, decltype(&wl_display_disconnect)> display(
        wl_display_connect(nullptr), &wl_display_disconnect);
    if (display == nullptr) {
        return WaylandFrames::Unreachable;
    }
    const std::unique_ptr<wl_registry, decltype(&wl_registry_destroy)> registry(
        wl_display_get_registry(display.get()), &wl_registry_destroy);
    bool decorations = false;
    if (registry == nullptr ||
        wl_registry_add_listener(registry.get(), &RegistryListener, &decorations) != 0 ||
        wl_display_roundtrip(display.get()) < 0) {
        return WaylandFrames::Unreachable;
    }
    return decorations ? WaylandFrames::Compositor : WaylandFrames::Client;
}
