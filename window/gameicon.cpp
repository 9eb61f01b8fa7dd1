#include "window/gameicon.h"

#include "window/platform.h"

#include <QEvent>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QResource>
#include <QTimer>
#include <QWidget>

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr std::array IconSizes{16, 22, 24, 32, 48, 64, 128, 256};

// The icon as X11 window managers read it (_NET_WM_ICON: width, height and width x height ARGB
// pixels for each size, one size after the other), packed with zlib when the game is built.
constexpr auto IconFile = ":/icons/icon-property.z";

struct InflateEnd
{
    void operator()(z_stream *stream) const { inflateEnd(stream); }
};

// One size of the icon, or a null image.
QImage IconImage(int side)
{
    std::vector<quint32> property;
    if (!UnpackIcon([&property](const quint32 *values, std::size_t count) {
            property.insert(property.end(), values, values + count);
        })) {
        return {};
    }
    std::size_t at = 0;
    while (at + 2 <= property.size()) {
        const std::size_t width = property[at];
        const std::size_t height = property[at + 1];
        at += 2;
        if (at + width * height > property.size()) {
            break;
        }
        if (width == static_cast<std::size_t>(side) && height == width) {
            QImage image(side, side, QImage::Format_ARGB32);
            for (int y = 0; y < side; ++y) {
                std::memcpy(image.scanLine(y), &property[at + static_cast<std::size_t>(y) * width],
                            width * sizeof(quint32));
            }
            return image;
        }
        at += width * height;
    }
    return {};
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
        QImage image = IconImage(fit != IconSizes.end() ? *fit : IconSizes.back());
        if (image.isNull()) {
            return {};
        }
        if (image.size() != size) {
            image = image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        }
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

// Waits for the first paint of the window, then sets the icon from the event loop a little after
// the frame has gone to the screen: on X11 the icon is sent under a grab of the server, which
// holds every other client back meanwhile, the compositor that shows the frame among them.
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
            const auto show = [this, window] {
                ShowIcon(*window);
                deleteLater();
            };
            QTimer::singleShot(IconDelayMs, this, show);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    static constexpr int IconDelayMs = 100;
};

} // namespace

bool UnpackIcon(const std::function<void(const quint32 *values, std::size_t count)> &take)
{
    const QResource packed(QString::fromLatin1(IconFile));
    if (!packed.isValid() || packed.compressionAlgorithm() != QResource::NoCompression) {
        return false;
    }
    z_stream stream{};
    // The window that the icon was packed with, as its header gives it: a small one, where the
    // default would hold 32 KiB while the icon is unpacked.
    if (inflateInit2(&stream, 0) != Z_OK) {
        return false;
    }
    const std::unique_ptr<z_stream, InflateEnd> end(&stream);
    stream.next_in = const_cast<Bytef *>(packed.data());
    stream.avail_in = static_cast<uInt>(packed.size());
    std::vector<quint32> piece(IconPiece);
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef *>(piece.data());
        stream.avail_out = static_cast<uInt>(piece.size() * sizeof(quint32));
        while (status == Z_OK && stream.avail_out > 0) {
            status = inflate(&stream, Z_NO_FLUSH);
        }
        if (status != Z_OK && status != Z_STREAM_END) {
            return false;
        }
        take(piece.data(), piece.size() - stream.avail_out / sizeof(quint32));
    }
    return true;
}

QIcon GameIcon()
{
    return QIcon(new GameIconEngine);
}

void SetIconAfterFirstFrame(QWidget &window)
{
    window.installEventFilter(new FirstFrameWatcher(&window));
}
