/*
 * Learns who frames windows by listing the globals the Wayland compositor announces. The client
 * library is opened at run time and its functions are looked up by name; if the library or a
 * symbol is absent, the answer is Unreachable and no connection is tried. Otherwise a registry
 * listener sets a flag when the decoration manager is announced, and one round trip brings in the
 * announcements before the flag is read.
 */
#include "window/waylandframes.h"

#include <wayland-client-core.h>
#include <wayland-client-protocol.h>

#include <dlfcn.h>

#include <cstdint>
#include <cstring>
#include <memory>

namespace {

// Runs for each announced global; `data` is the flag local to Ask. It is set and never cleared, so
// the order of announcements does not matter.
void Announced(void *data, wl_registry * /*registry*/, std::uint32_t /*name*/,
               const char *interface, std::uint32_t /*version*/)
{
    if (std::strcmp(interface, "zxdg_decoration_manager_v1") == 0) {
        *static_cast<bool *>(data) = true;
    }
}

// The listener needs a function for this event too, though a withdrawal does not change the
// answer.
void Withdrawn(void * /*data*/, wl_registry * /*registry*/, std::uint32_t /*name*/) {}

constexpr wl_registry_listener RegistryListener{Announced, Withdrawn};

struct LibraryCloser
{
    void operator()(void *library) const { dlclose(library); }
};

// libwayland-client, opened only for the question: on X11 the game never needs it, and a
// library linked from the start costs every start its pages and its share of each symbol's
// lookup. Under Wayland, Qt's own plugin loads it anyway.
class WaylandClient
{
public:
    WaylandClient() : library_(dlopen("libwayland-client.so.0", RTLD_NOW | RTLD_LOCAL))
    {
        // The pointers stay null, which Loaded reports. With glibc, dlsym on a null handle would
        // search the whole program instead.
        if (library_ == nullptr) {
            return;
        }
        Find(connect_, "wl_display_connect");
        Find(disconnect_, "wl_display_disconnect");
        Find(roundtrip_, "wl_display_roundtrip");
        Find(marshal_, "wl_proxy_marshal_constructor");
        Find(addListener_, "wl_proxy_add_listener");
        Find(destroy_, "wl_proxy_destroy");
        registryInterface_ =
            static_cast<const wl_interface *>(dlsym(library_.get(), "wl_registry_interface"));
    }

    bool Loaded() const
    {
        return connect_ != nullptr && disconnect_ != nullptr && roundtrip_ != nullptr &&
               marshal_ != nullptr && addListener_ != nullptr && destroy_ != nullptr &&
               registryInterface_ != nullptr;
    }

    WaylandFrames Ask() const
    {
        const auto disconnect = [this](wl_display *display) {
            disconnect_(display);
        };
        // A null name lets libwayland take the display from the environment. Declared before the
        // registry, the connection is closed after the proxy made on it is destroyed.
        const std::unique_ptr<wl_display, decltype(disconnect)> display(connect_(nullptr),
                                                                        disconnect);
        if (display == nullptr) {
            return WaylandFrames::Unreachable;
        }
        const auto destroy = [this](wl_proxy *proxy) {
            destroy_(proxy);
        };
        // Does by hand what the inline wl_display_get_registry does, as that would need the
        // library linked in.
        const std::unique_ptr<wl_proxy, decltype(destroy)> registry(
            marshal_(reinterpret_cast<wl_proxy *>(display.get()), WL_DISPLAY_GET_REGISTRY,
                     registryInterface_, nullptr),
            destroy);
        bool decorations = false;
        // The listener's functions take the registry as the protocol names it; libwayland
        // calls them through the generic signature it was handed.
        if (registry == nullptr ||
            addListener_(registry.get(),
                         reinterpret_cast<void (**)()>(
                             const_cast<wl_registry_listener *>(&RegistryListener)),
                         &decorations) != 0 ||
            roundtrip_(display.get()) < 0) {
            return WaylandFrames::Unreachable;
        }
        return decorations ? WaylandFrames::Compositor : WaylandFrames::Client;
    }

private:
    template <typename Function> void Find(Function *&function, const char *name)
    {
        // A symbol that is not found leaves null here.
        function = reinterpret_cast<Function *>(dlsym(library_.get(), name));
    }

    std::unique_ptr<void, LibraryCloser> library_;
    decltype(wl_display_connect) *connect_ = nullptr;
    decltype(wl_display_disconnect) *disconnect_ = nullptr;
    decltype(wl_display_roundtrip) *roundtrip_ = nullptr;
    decltype(wl_proxy_marshal_constructor) *marshal_ = nullptr;
    decltype(wl_proxy_add_listener) *addListener_ = nullptr;
    decltype(wl_proxy_destroy) *destroy_ = nullptr;
    const wl_interface *registryInterface_ = nullptr;
};

} // namespace

WaylandFrames AskWaylandFrames()
{
    // Unloads the library on return, after Ask has closed its connection.
    const WaylandClient client;
    return client.Loaded() ? client.Ask() : WaylandFrames::Unreachable;
}
