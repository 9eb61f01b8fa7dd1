/*
 * Answers the command line and exits, or else runs the game, settling the display before the
 * application object exists.
 */
#include "window/commandline.h"
#include "window/form1.h"
#include "window/gameapplication.h"
#include "window/gameicon.h"
#include "window/platform.h"

int main(int argc, char *argv[])
{
    if (const std::optional<int> status = AnswerCommandLine(argc, argv)) {
        return *status;
    }
    PrepareDisplay(NamesPlatform(argc, argv));
    std::vector<char *> arguments = ToolkitArguments(argc, argv);
    // The last entry is left out of the count: four entries give 3.
    int count = static_cast<int>(arguments.size()) - 1;
    GameApplication app(count, arguments.data());
    QApplication::setApplicationName(QStringLiteral("muruteka"));
    QApplication::setDesktopFileName(GameAppId);
    Form1 form;
    form.show();
    SetIconAfterFirstFrame(form);
    return QApplication::exec();
}
