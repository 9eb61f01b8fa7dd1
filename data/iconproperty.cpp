// Writes the game's icon as X11 window managers read it (_NET_WM_ICON: width, height and
// width x height ARGB pixels for each size, one size after the other), compressed with zlib.
// The game sends it from this form without decoding a picture: iconproperty OUT PNG...
#include <QFile>
#include <QImage>

#include <zlib.h>

#include <cstdio>
#include <vector>

int main(int argc, char *argv[])
{
    if (argc < 3) {
        std::fputs("usage: iconproperty OUT PNG...\n", stderr);
        return 2;
    }
    std::vector<quint32> property;
    for (int i = 2; i < argc; ++i) {
        const QImage image =
            QImage(QFile::decodeName(argv[i])).convertToFormat(QImage::Format_ARGB32);
        if (image.isNull()) {
            std::fprintf(stderr, "iconproperty: cannot read %s\n", argv[i]);
            return 1;
        }
        property.push_back(static_cast<quint32>(image.width()));
        property.push_back(static_cast<quint32>(image.height()));
        for (int y = 0; y < image.height(); ++y) {
            const auto *line = reinterpret_cast<const quint32 *>(image.constScanLine(y));
            property.insert(property.end(), line, line + image.width());
        }
    }
    // A small window: the game unpacks the icon once, and the window is what unpacking holds.
    constexpr int WindowBits = 10;
    const auto size = static_cast<uInt>(property.size() * sizeof(quint32));
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, WindowBits, 9, Z_DEFAULT_STRATEGY) !=
        Z_OK) {
        std::fputs("iconproperty: cannot compress\n", stderr);
        return 1;
    }
    std::vector<Bytef> packed(deflateBound(&stream, size));
    stream.next_in = reinterpret_cast<Bytef *>(property.data());
    stream.avail_in = size;
    stream.next_out = packed.data();
    stream.avail_out = static_cast<uInt>(packed.size());
    const bool done = deflate(&stream, Z_FINISH) == Z_STREAM_END;
    const auto packedSize = static_cast<qint64>(stream.total_out);
    deflateEnd(&stream);
    if (!done) {
        std::fputs("iconproperty: cannot compress\n", stderr);
        return 1;
    }
    QFile out(QFile::decodeName(argv[1]));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        out.write(reinterpret_cast<const char *>(packed.data()), static_cast<qint64>(packedSize)) !=
            static_cast<qint64>(packedSize)) {
        std::fprintf(stderr, "iconproperty: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
