// A keyboard for the tests on a Wayland compositor: it joins the compositor's seat as a virtual
// keyboard with the standard evdev keymap (the one a PC keyboard has under the "us" layout, with
// the Menu key for composing) and presses real evdev key codes, keeping the modifiers, Num
// Lock's among them, as a physical keyboard would.
//
// It reads one command a line on its standard input and answers "ok" once the compositor has
// taken it:
//   down CODE    a key goes down (a Linux evdev code: KEY_1 is 2, KEY_KP1 is 79)
//   up CODE      and up again
//   numlock 0|1  taps Num Lock if it is not already as asked
// It says "ready" when the keyboard is on the seat, and ends at the end of its input.

#include "virtual-keyboard-unstable-v1-client-protocol.h"

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <sstream>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr std::uint32_t KeyNumLock = 69;
// evdev codes are XKB key codes less 8.
constexpr std::uint32_t EvdevOffset = 8;

struct Globals
{
    wl_seat *seat = nullptr;
    zwp_virtual_keyboard_manager_v1 *manager = nullptr;
};

void OnGlobal(void *data, wl_registry *registry, std::uint32_t name, const char *interface,
              std::uint32_t /*version*/)
{
    auto *globals = static_cast<Globals *>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && globals->seat == nullptr) {
        globals->seat =
            static_cast<wl_seat *>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0) {
        globals->manager = static_cast<zwp_virtual_keyboard_manager_v1 *>(
            wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
    }
}

void OnGlobalRemove(void * /*data*/, wl_registry * /*registry*/, std::uint32_t /*name*/) {}

const wl_registry_listener RegistryListener = {OnGlobal, OnGlobalRemove};

std::uint32_t NowMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint32_t>(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

class Keyboard
{
public:
    Keyboard(wl_display *display, zwp_virtual_keyboard_v1 *keyboard, xkb_keymap *keymap)
        : display_(display), keyboard_(keyboard), state_(xkb_state_new(keymap)),
          numLock_(xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_NUM))
    {}
    ~Keyboard() { xkb_state_unref(state_); }
    Keyboard(const Keyboard &) = delete;
    Keyboard &operator=(const Keyboard &) = delete;
    Keyboard(Keyboard &&) = delete;
    Keyboard &operator=(Keyboard &&) = delete;

    void Key(std::uint32_t code, bool down)
    {
        zwp_virtual_keyboard_v1_key(keyboard_, NowMs(), code,
                                    down ? WL_KEYBOARD_KEY_STATE_PRESSED
                                         : WL_KEYBOARD_KEY_STATE_RELEASED);
        // The compositor takes the modifiers only from us, as the keyboard's own state.
        const auto changed =
            xkb_state_update_key(state_, code + EvdevOffset, down ? XKB_KEY_DOWN : XKB_KEY_UP);
        if ((changed & XKB_STATE_MODS_EFFECTIVE) != 0) {
            zwp_virtual_keyboard_v1_modifiers(
                keyboard_, xkb_state_serialize_mods(state_, XKB_STATE_MODS_DEPRESSED),
                xkb_state_serialize_mods(state_, XKB_STATE_MODS_LATCHED),
                xkb_state_serialize_mods(state_, XKB_STATE_MODS_LOCKED),
                xkb_state_serialize_layout(state_, XKB_STATE_LAYOUT_EFFECTIVE));
        }
    }

    bool NumLock() const
    {
        return xkb_state_mod_index_is_active(state_, numLock_, XKB_STATE_MODS_LOCKED) > 0;
    }

    bool Sync() { return wl_display_roundtrip(display_) >= 0; }

private:
    wl_display *display_;
    zwp_virtual_keyboard_v1 *keyboard_;
    xkb_state *state_;
    xkb_mod_index_t numLock_;
};

// Hands the keymap to the compositor in a sealed-off memory file, as wl_keyboard expects.
bool SendKeymap(zwp_virtual_keyboard_v1 *keyboard, xkb_keymap *keymap)
{
    char *text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
    if (text == nullptr) {
        return false;
    }
    const std::size_t size = std::strlen(text) + 1;
    const int fd = memfd_create("muruteka-keymap", MFD_CLOEXEC);
    bool written = fd >= 0 && write(fd, text, size) == static_cast<ssize_t>(size);
    std::free(text); // NOLINT(cppcoreguidelines-no-malloc): xkbcommon's own allocation
    if (written) {
        zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                       static_cast<std::uint32_t>(size));
    }
    if (fd >= 0) {
        close(fd);
    }
    return written;
}

} // namespace

int main()
{
    wl_display *display = wl_display_connect(nullptr);
    if (display == nullptr) {
        std::cerr << "virtualkeyboard: no Wayland display\n";
        return 1;
    }
    Globals globals;
    wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &RegistryListener, &globals);
    wl_display_roundtrip(display);
    if (globals.seat == nullptr || globals.manager == nullptr) {
        std::cerr << "virtualkeyboard: the compositor offers no seat or no virtual keyboards\n";
        return 1;
    }

    xkb_context *context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    // The Menu key composes, as on a desktop set up for accented letters.
    const xkb_rule_names names{"evdev", "pc105", "us", "", "compose:menu"};
    xkb_keymap *keymap =
        context != nullptr ? xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS)
                           : nullptr;
    if (keymap == nullptr) {
        std::cerr << "virtualkeyboard: the evdev keymap does not compile\n";
        return 1;
    }
    zwp_virtual_keyboard_v1 *virtualKeyboard =
        zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(globals.manager, globals.seat);
    if (!SendKeymap(virtualKeyboard, keymap)) {
        std::cerr << "virtualkeyboard: the keymap could not be sent\n";
        return 1;
    }

    int status = 0;
    {
        Keyboard keyboard(display, virtualKeyboard, keymap);
        if (!keyboard.Sync()) {
            std::cerr << "virtualkeyboard: the compositor refused the keyboard\n";
            return 1;
        }
        // The test waits for each answer: send it at once.
        std::cout << "ready\n" << std::flush;

        std::string line;
        while (status == 0 && std::getline(std::cin, line)) {
            std::istringstream command(line);
            std::string verb;
            std::uint32_t value = 0;
            command >> verb >> value;
            if (verb == "down" || verb == "up") {
                keyboard.Key(value, verb == "down");
            } else if (verb == "numlock") {
                if (keyboard.NumLock() != (value != 0)) {
                    keyboard.Key(KeyNumLock, true);
                    keyboard.Key(KeyNumLock, false);
                }
            } else {
                std::cerr << "virtualkeyboard: unknown command " << line << '\n';
                status = 2;
                break;
            }
            if (!keyboard.Sync()) {
                std::cerr << "virtualkeyboard: the compositor went away\n";
                status = 1;
                break;
            }
            std::cout << "ok\n" << std::flush;
        }
    }

    zwp_virtual_keyboard_v1_destroy(virtualKeyboard);
    wl_display_roundtrip(display);
    xkb_keymap_unref(keymap);
    xkb_context_unref(context);
    wl_display_disconnect(display);
    return status;
}
