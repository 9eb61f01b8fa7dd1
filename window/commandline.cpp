#include "window/commandline.h"

#include "window/platform.h"

#include <array>
#include <cstdio>
#include <string_view>

namespace {

constexpr std::string_view Help =
    "Usage: muruteka [--help | --version]\n"
    "A real-time rock-paper-scissors tug of war for two players on one keyboard.\n"
    "\n"
    "  first player (blue, left)   1, 2, 3 on the main keyboard: rock, scissors, paper\n"
    "  second player (red, right)  1, 2, 3 on the numeric keypad, Num Lock on\n"
    "  Escape                      pause and set the speed; OK plays on\n"
    "  Enter or Space              rematch, once a match is over\n"
    "The match starts as the window opens; closing the window quits.\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "Other arguments go to Qt (-platform, -display, ...). See muruteka(6).\n";

struct ToolkitOption
{
    std::string_view name;
    bool takesValue;
};

// Qt's options that act on the window rather than on the connection to the display.
constexpr std::array FormOptions{
    ToolkitOption{"-reverse", false},   ToolkitOption{"-qwindowtitle", true},
    ToolkitOption{"-title", true},      ToolkitOption{"-qwindowgeometry", true},
    ToolkitOption{"-geometry", true},   ToolkitOption{"-qwindowicon", true},
    ToolkitOption{"-icon", true},       ToolkitOption{"-style", true},
    ToolkitOption{"-stylesheet", true},
};

// Qt reads "--name" as "-name".
std::string_view ToolkitName(std::string_view argument)
{
    if (argument.starts_with("--")) {
        argument.remove_prefix(1);
    }
    return argument;
}

// How many arguments a form option takes up, its value included; 0 for any other argument.
int FormOptionLength(std::string_view name)
{
    for (const ToolkitOption &option : FormOptions) {
        if (name == option.name) {
            return option.takesValue ? 2 : 1;
        }
        // QApplication also takes -style=NAME and -stylesheet=FILE.
        if (option.takesValue && name.starts_with(option.name) &&
            name.substr(option.name.size()).starts_with('=')) {
            return 1;
        }
    }
    return 0;
}

// Whether the toolkit has somewhere to draw: a display named in the environment or on the
// command line, or a platform chosen by hand (offscreen needs no display at all).
bool HasDisplay(int argc, char **argv)
{
    if (DisplayInEnvironment()) {
        return true;
    }
    for (int i = 1; i + 1 < argc; ++i) {
        const std::string_view name = ToolkitName(argv[i]);
        if (name == "-platform" || name == "-display") {
            return true;
        }
    }
    return false;
}

} // namespace

std::optional<int> AnswerCommandLine(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help") {
            std::fwrite(Help.data(), 1, Help.size(), stdout);
            return 0;
        }
        if (argument == "--version") {
            std::printf("muruteka %s\n", MURUTEKA_VERSION);
            return 0;
        }
    }
    if (!HasDisplay(argc, argv)) {
        std::fputs("muruteka: needs a graphical display, but neither DISPLAY nor WAYLAND_DISPLAY "
                   "is set\n",
                   stderr);
        return 1;
    }
    return std::nullopt;
}

bool NamesPlatform(int argc, char **argv)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (ToolkitName(argv[i]) == "-platform") {
            return true;
        }
    }
    return false;
}

std::vector<char *> ToolkitArguments(int argc, char **argv)
{
    std::vector<char *> kept;
    if (argc > 0) {
        kept.push_back(argv[0]);
    }
    for (int i = 1; i < argc; ++i) {
        const int length = FormOptionLength(ToolkitName(argv[i]));
        if (length == 0) {
            kept.push_back(argv[i]);
        }
        i += length > 1 ? length - 1 : 0;
    }
    kept.push_back(nullptr);
    return kept;
}
