#include "window/gameicon.h"

#include <QApplication>
#include <QEvent>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include <algorithm>
#include <array>

namespace {

constexpr std::array IconSizes{16, 22, 24, 32, 48, 64, 128, 256};

// Hands out the built-in pictures without keeping any of them: the window system copies the
// icon when it is set, and the pixels would otherwise stay in memory for the game's whole life.
class GameIconEngine : public QIconEngine
{
public:
    GameIconEngine() = default;

    QPixmap pixmap(const QSize &size, QIcon::Mode /*mode*/, QIcon::State /*state*/) override
    {
        // The smallest picture that covers the size, or the largest there is.
        const int wanted = std::max(size.width(), size.height());
        const auto *fit = std::find_if(IconSizes.begin(), IconSizes.end(),
                                       [wanted](int side) { return side >= wanted; });
        const int side = fit != IconSizes.end() ? *fit : IconSizes.back();
        QImage image(QStringLiteral(":/icons/%1x%1/%2.png").arg(side).arg(GameAppId));
        if (image.isNull()) {
            return {};
        }
        if (image.size() != size) {
            image = image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        }
        // Kept as decoded, so that the window system's copy needs no conversion back.
        return QPixmap::fromImage(std::move(image), Qt::NoFormatConversion);
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }

    QList<QSize> availableSizes(QIcon::Mode /*mode*/, QIcon::State /*state*/) override
    {
        QList<QSize> sizes;
        for (const int side : IconSizes) {
            sizes.append(QSize(side, side));
        }
        return sizes;
    }

    QString key() const override { return QStringLiteral("muruteka"); }
    QIconEngine *clone() const override { return new GameIconEngine; }
};

// Waits for the first paint of the window, then sets the icon from the event loop, after the
// frame has gone to the screen.
class FirstFrameWatcher : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QMetaObject::invokeMethod(
                this,
                [this] {
                    QApplication::setWindowIcon(GameIcon());
                    deleteLater();
                },
                Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

QIcon GameIcon()
{
    return QIcon(new GameIconEngine);
}

void SetIconAfterFirstFrame(QWidget &window)
{
    window.installEventFilter(new FirstFrameWatcher(&window));
}
