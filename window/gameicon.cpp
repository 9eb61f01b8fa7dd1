#include "window/gameicon.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QIconEngine>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr std::array IconSizes{16, 22, 24, 32, 48, 64, 128, 256};

QString IconFile(int side)
{
    return QStringLiteral(":/icons/%1x%1/%2.png").arg(side).arg(GameAppId);
}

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
        QImage image(IconFile(fit != IconSizes.end() ? *fit : IconSizes.back()), "png");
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

// The icon as X11 window managers read it (_NET_WM_ICON): width, height and width x height
// ARGB pixels for each size, one size after the other. Every picture is decoded straight into
// its place, so that the icon is in memory once, and only while it is sent.
std::vector<quint32> X11IconProperty()
{
    std::size_t total = 0;
    for (const int side : IconSizes) {
        total += 2 + static_cast<std::size_t>(side) * static_cast<std::size_t>(side);
    }
    std::vector<quint32> property(total);
    std::size_t at = 0;
    for (const int side : IconSizes) {
        property[at++] = static_cast<quint32>(side);
        property[at++] = static_cast<quint32>(side);
        auto *pixels = reinterpret_cast<uchar *>(&property[at]);
        QImage place(pixels, side, side, side * 4, QImage::Format_ARGB32);
        QImageReader reader(IconFile(side), "png");
        if (!reader.read(&place) || place.size() != QSize(side, side)) {
            return {};
        }
        if (place.constBits() != pixels) {
            // The reader chose a buffer of its own after all.
            place = place.convertToFormat(QImage::Format_ARGB32);
            for (int y = 0; y < side; ++y) {
                std::memcpy(pixels + static_cast<std::ptrdiff_t>(y) * side * 4,
                            place.constScanLine(y), static_cast<std::size_t>(side) * 4);
            }
        }
        at += static_cast<std::size_t>(side) * static_cast<std::size_t>(side);
    }
    return property;
}

// Sets the icon on an X11 window directly; false where the window is not on X11.
bool SetX11Icon(const QWidget &window)
{
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11 != nullptr ? x11->connection() : nullptr;
    if (connection == nullptr) {
        return false;
    }
    static constexpr char name[] = "_NET_WM_ICON";
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof(name) - 1, name),
                              nullptr),
        &std::free);
    const std::vector<quint32> property = X11IconProperty();
    // In the request's units of four bytes, its header included.
    const std::size_t length = property.size() + 6;
    if (atom == nullptr || property.empty() ||
        length > xcb_get_maximum_request_length(connection)) {
        return false;
    }
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE,
                        static_cast<xcb_window_t>(window.winId()), atom->atom, XCB_ATOM_CARDINAL,
                        32, static_cast<std::uint32_t>(property.size()), property.data());
    xcb_flush(connection);
    return true;
}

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
            auto *window = static_cast<QWidget *>(watched);
            QMetaObject::invokeMethod(
                this,
                [this, window] {
                    // On X11 the pixels go to the window manager as they are; elsewhere the
                    // toolkit sends them its own way.
                    if (!SetX11Icon(*window)) {
                        QApplication::setWindowIcon(GameIcon());
                    }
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
