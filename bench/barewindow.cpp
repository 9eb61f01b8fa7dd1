// The least a Qt window of the game's size can do: show itself and paint the blue half of the
// bar where the game draws it. The benchmark measures the game's start-up and memory beside it.
// With --text FAMILY SIZE it also draws one line of Japanese in that font, SIZE in pixels when
// it ends in "px", in points otherwise: every window that shows Japanese pays for the font
// database and the font, so that is the floor the game is held to.
#include <QApplication>
#include <QFont>
#include <QPainter>
#include <QWidget>

#include <cstring>
#include <optional>

namespace {

constexpr int ClientWidth = 638;
constexpr int ClientHeight = 444;

class BareWindow : public QWidget
{
public:
    explicit BareWindow(std::optional<QFont> font) : font_(std::move(font)) {}

protected:
    void paintEvent(QPaintEvent * /*event*/) override
    {
        QPainter painter(this);
        painter.fillRect(QRect(0, 40, 321, 21), QColor(0, 0, 255));
        if (font_) {
            painter.setFont(*font_);
            painter.drawText(QPoint(16, 100), QStringLiteral("1Player グー むむっ"));
        }
    }

private:
    std::optional<QFont> font_;
};

// "IPAGothic" and "12px" or "9pt" (or "9"), as the benchmark passes them.
QFont FontOf(const QByteArray &family, const QByteArray &size)
{
    QFont font(QString::fromUtf8(family));
    if (size.endsWith("px")) {
        font.setPixelSize(size.chopped(2).toInt());
    } else {
        font.setPointSizeF((size.endsWith("pt") ? size.chopped(2) : size).toDouble());
    }
    return font;
}

} // namespace

int main(int argc, char *argv[])
{
    // No command line parser: that would cost this floor more than the game pays.
    const bool text = argc >= 4 && std::strcmp(argv[1], "--text") == 0;
    const QByteArray family = text ? QByteArray(argv[2]) : QByteArray();
    const QByteArray size = text ? QByteArray(argv[3]) : QByteArray();
    QApplication app(argc, argv);
    std::optional<QFont> font;
    if (text) {
        font = FontOf(family, size);
    }
    BareWindow window(font);
    window.setWindowTitle(QStringLiteral("bare"));
    window.setFixedSize(ClientWidth, ClientHeight);
    window.show();
    return QApplication::exec();
}
