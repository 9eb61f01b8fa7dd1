#ifndef MURUTEKA_WINDOW_COMMANDLINE_H
#define MURUTEKA_WINDOW_COMMANDLINE_H

#include <optional>
#include <vector>

// The game's own options, --help and --version, answered before any display is opened; and
// the start refused, with one line on the error output, when there is no display to open.
// Gives the exit status when the game is not to start.
std::optional<int> AnswerCommandLine(int argc, char **argv);

// Whether the command line chooses the toolkit's platform (-platform NAME).
bool NamesPlatform(int argc, char **argv);

// The arguments for the toolkit: all of them but those that would change the form itself
// (mirror its layout, retitle, move, resize or restyle it), then a null pointer.
std::vector<char *> ToolkitArguments(int argc, char **argv);

#endif
