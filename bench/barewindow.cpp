// The least a Qt window of the game's size can do: show itself and paint one rectangle where
// the game draws its bar. The benchmark measures the game's start-up and memory beside it.
#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

namespace {

constexpr int ClientWidth = 638;
constexpr int ClientHeight = 444;

class BareWindow : public QWidget
{
protected:
    void paintEvent(QPaintEvent * /*event*/) override
    {
        QPainter painter(this);
        painter.fillRect(QRect(0, 40, 321, 21), QColor(0, 0, 255));
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    BareWindow window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.setFixedSize(ClientWidth, ClientHeight);
    window.show();
    return QApplication::exec();
}
