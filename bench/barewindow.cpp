// The least a Qt window of the game's size can do: show itself and paint one rectangle where
// the game draws its bar. The benchmark measures the game's start-up and memory beside it.
// With --text it also draws one line in the game's Japanese font, which costs the font
// database and the font itself.
#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

namespace {

constexpr int ClientWidth = 638;
constexpr int ClientHeight = 444;

class BareWindow : public QWidget
{
public:
    explicit BareWindow(bool text) : text_(text) {}

protected:
    void paintEvent(QPaintEvent * /*event*/) override
    {
        QPainter painter(this);
        painter.fillRect(QRect(0, 40, 321, 21), QColor(0, 0, 255));
        if (text_) {
            QFont font(QStringLiteral("IPAGothic"));
            font.setPointSize(9);
            painter.setFont(font);
            painter.drawText(QPoint(16, 100), QStringLiteral("1Player グー むむっ"));
        }
    }

private:
    bool text_;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    BareWindow window(QApplication::arguments().contains(QStringLiteral("--text")));
    window.setWindowTitle(QStringLiteral("bare"));
    window.setFixedSize(ClientWidth, ClientHeight);
    window.show();
    return QApplication::exec();
}
