// The input device of the tests on KWin: it sends keys and the pointer through KWin's fake input
// protocol, which feeds them to KWin's own keyboard and pointer as if a device had sent them.
//
// It reads one command a line on its standard input and answers "ok" once KWin has taken it:
//   down CODE       a key goes down (a Linux evdev code: KEY_1 is 2, KEY_KP1 is 79)
//   up CODE         and up again
//   numlock 0|1     taps Num Lock if it is not already as asked
//   move X Y        the pointer to a point of the screen, in logical pixels
//   button CODE 0|1 a pointer button (an evdev code: BTN_LEFT is 272) goes up or down
// It says "ready" when KWin has the device, and ends at the end of its input. KWin starts with
// Num Lock off (the session's kcminputrc says so), and every change after that comes from here.

#include "fake-input-client-protocol.h"

#include <wayland-client.h>

#include <cstdint>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

namespace {

constexpr std::uint32_t KeyNumLock = 69;
// Keys and the pointer's absolute moves came with version 4 and 3.
constexpr std::uint32_t NeededVersion = 4;

void OnGlobal(void *data, wl_registry *registry, std::uint32_t name, const char *interface,
              std::uint32_t version)
{
    auto **input = static_cast<org_kde_kwin_fake_input **>(data);
    if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 &&
        version >= NeededVersion) {
        *input = static_cast<org_kde_kwin_fake_input *>(
            wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, NeededVersion));
    }
}

void OnGlobalRemove(void * /*data*/, wl_registry * /*registry*/, std::uint32_t /*name*/) {}

const wl_registry_listener RegistryListener = {OnGlobal, OnGlobalRemove};

// Runs one command; false when it is not one.
bool Run(org_kde_kwin_fake_input *input, const std::string &line, bool &numLock)
{
    std::istringstream command(line);
    std::string verb;
    command >> verb;
    if (verb == "down" || verb == "up") {
        std::uint32_t code = 0;
        command >> code;
        org_kde_kwin_fake_input_keyboard_key(input, code,
                                             verb == "down" ? WL_KEYBOARD_KEY_STATE_PRESSED
                                                            : WL_KEYBOARD_KEY_STATE_RELEASED);
    } else if (verb == "numlock") {
        int on = 0;
        command >> on;
        if (numLock != (on != 0)) {
            org_kde_kwin_fake_input_keyboard_key(input, KeyNumLock, WL_KEYBOARD_KEY_STATE_PRESSED);
            org_kde_kwin_fake_input_keyboard_key(input, KeyNumLock, WL_KEYBOARD_KEY_STATE_RELEASED);
            numLock = on != 0;
        }
    } else if (verb == "move") {
        double x = 0;
        double y = 0;
        command >> x >> y;
        org_kde_kwin_fake_input_pointer_motion_absolute(input, wl_fixed_from_double(x),
                                                        wl_fixed_from_double(y));
    } else if (verb == "button") {
        std::uint32_t code = 0;
        int down = 0;
        command >> code >> down;
        org_kde_kwin_fake_input_button(input, code,
                                       down != 0 ? WL_POINTER_BUTTON_STATE_PRESSED
                                                 : WL_POINTER_BUTTON_STATE_RELEASED);
    } else {
        return false;
    }
    return !command.fail();
}

} // namespace

int main()
{
    wl_display *display = wl_display_connect(nullptr);
    if (display == nullptr) {
        std::cerr << "kwinfakeinput: no Wayland display\n";
        return 1;
    }
    org_kde_kwin_fake_input *input = nullptr;
    wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &RegistryListener, static_cast<void *>(&input));
    wl_display_roundtrip(display);
    if (input == nullptr) {
        std::cerr << "kwinfakeinput: the compositor offers no fake input of version 4\n";
        return 1;
    }
    org_kde_kwin_fake_input_authenticate(input, "muruteka tests", "plays the game under test");
    if (wl_display_roundtrip(display) < 0) {
        std::cerr << "kwinfakeinput: the compositor refused the device\n";
        return 1;
    }
    // The test waits for each answer: send it at once.
    std::cout << "ready\n" << std::flush;

    int status = 0;
    bool numLock = false;
    std::string line;
    while (std::getline(std::cin, line)) {
        if (!Run(input, line, numLock)) {
            std::cerr << "kwinfakeinput: not a command: " << line << '\n';
            status = 2;
            break;
        }
        if (wl_display_roundtrip(display) < 0) {
            std::cerr << "kwinfakeinput: the compositor went away\n";
            status = 1;
            break;
        }
        std::cout << "ok\n" << std::flush;
    }
    org_kde_kwin_fake_input_destroy(input);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return status;
}
