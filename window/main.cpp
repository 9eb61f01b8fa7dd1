#include "window/displaysetup.h"
#include "window/form1.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    PrepareDisplay();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("muruteka"));
    Form1 form;
    form.show();
    return QApplication::exec();
}
