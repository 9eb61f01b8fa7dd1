#include "window/displaysetup.h"
#include "window/form1.h"
#include "window/gameicon.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    PrepareDisplay();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("muruteka"));
    QApplication::setDesktopFileName(GameAppId);
    Form1 form;
    form.show();
    SetIconAfterFirstFrame(form);
    return QApplication::exec();
}
