#include "window/form1.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("muruteka"));
    QApplication::setDesktopFileName(QStringLiteral("io.github.muruteka.Muruteka"));
    // The desktop's icon theme may restyle the icon; the built-in one is the fallback.
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        icon.addFile(QStringLiteral(":/icons/%1x%1/io.github.muruteka.Muruteka.png").arg(size));
    }
    QApplication::setWindowIcon(
        QIcon::fromTheme(QStringLiteral("io.github.muruteka.Muruteka"), icon));
    Form1 form;
    form.show();
    return QApplication::exec();
}
