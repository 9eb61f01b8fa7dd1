// The screen of the tests under GNOME's mutter, as its screen cast interface gives it: it records
// mutter's monitor on the session bus, takes the pictures from PipeWire as they come and keeps
// the latest one.
//
// It reads one command a line on its standard input:
//   grab X Y W H   answers "frame N W H T", then the W x H pixels at (X, Y) of the latest
//                  picture, the N-th so far, which came at T ns of the monotonic clock: row after
//                  row, four bytes a pixel (blue, green, red, and one unused), as a QImage of
//                  Format_RGB32 holds them; "failed" when the area does not lie on the monitor
// It says "ready W H", the monitor's size, once the first picture has come, and ends at the end
// of its input.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QThread>
#include <QTimer>
#include <QVariantMap>

#include <pipewire/pipewire.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace {

const QString Service = QStringLiteral("org.gnome.Mutter.ScreenCast");
constexpr int NodeLimitMs = 10000;
constexpr std::chrono::seconds PictureLimit{10};

// The node that mutter announces for the stream, once it has.
class NodeWatch : public QObject
{
    Q_OBJECT

public:
    std::uint32_t Node() const { return node_; }
    bool Added() const { return added_; }

signals:
    void Announced();

public slots:
    void StreamAdded(uint node)
    {
        node_ = node;
        added_ = true;
        emit Announced();
    }

private:
    std::uint32_t node_ = 0;
    bool added_ = false;
};

// The latest picture of the stream, shared between PipeWire's thread and the commands.
struct Picture
{
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::uint32_t> pixels;
    int width = 0;
    int height = 0;
    std::uint64_t count = 0;
    std::chrono::steady_clock::time_point came;
};

struct Cast
{
    pw_stream *stream = nullptr;
    spa_video_info_raw format{};
    Picture picture;
};

void FormatChanged(void *data, std::uint32_t id, const spa_pod *param)
{
    auto *cast = static_cast<Cast *>(data);
    if (param != nullptr && id == SPA_PARAM_Format) {
        spa_format_video_raw_parse(param, &cast->format);
    }
}

// Keeps the newest buffer's pixels and hands every buffer back at once.
void Process(void *data)
{
    auto *cast = static_cast<Cast *>(data);
    pw_buffer *latest = nullptr;
    while (pw_buffer *next = pw_stream_dequeue_buffer(cast->stream)) {
        if (latest != nullptr) {
            pw_stream_queue_buffer(cast->stream, latest);
        }
        latest = next;
    }
    if (latest == nullptr) {
        return;
    }
    const spa_data &plane = latest->buffer->datas[0];
    const auto width = static_cast<int>(cast->format.size.width);
    const auto height = static_cast<int>(cast->format.size.height);
    const std::int32_t stride = plane.chunk->stride;
    const bool whole =
        plane.data != nullptr && plane.chunk->size > 0 &&
        (plane.chunk->flags & SPA_CHUNK_FLAG_CORRUPTED) == 0 && width > 0 && stride >= width * 4 &&
        std::uint64_t{plane.chunk->offset} + std::uint64_t(stride) * height <= plane.maxsize;
    if (whole) {
        const auto *rows = static_cast<const std::uint8_t *>(plane.data) + plane.chunk->offset;
        const std::lock_guard lock(cast->picture.mutex);
        Picture &picture = cast->picture;
        picture.pixels.resize(static_cast<std::size_t>(width) * height);
        for (int y = 0; y < height; ++y) {
            std::memcpy(&picture.pixels[static_cast<std::size_t>(y) * width],
                        rows + static_cast<std::ptrdiff_t>(y) * stride,
                        static_cast<std::size_t>(width) * 4);
        }
        picture.width = width;
        picture.height = height;
        picture.came = std::chrono::steady_clock::now();
        ++picture.count;
        picture.arrived.notify_all();
    }
    pw_stream_queue_buffer(cast->stream, latest);
}

// Raw pictures of four bytes a pixel, blue first; the fourth byte is ignored.
const spa_pod *Formats(spa_pod_builder &builder)
{
    spa_pod_frame object{};
    spa_pod_builder_push_object(&builder, &object, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat);
    spa_pod_builder_prop(&builder, SPA_FORMAT_mediaType, 0);
    spa_pod_builder_id(&builder, SPA_MEDIA_TYPE_video);
    spa_pod_builder_prop(&builder, SPA_FORMAT_mediaSubtype, 0);
    spa_pod_builder_id(&builder, SPA_MEDIA_SUBTYPE_raw);
    spa_pod_builder_prop(&builder, SPA_FORMAT_VIDEO_format, 0);
    spa_pod_frame choice{};
    spa_pod_builder_push_choice(&builder, &choice, SPA_CHOICE_Enum, 0);
    // The first is the default.
    for (const std::uint32_t format :
         {SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRA}) {
        spa_pod_builder_id(&builder, format);
    }
    spa_pod_builder_pop(&builder, &choice);
    return static_cast<const spa_pod *>(spa_pod_builder_pop(&builder, &object));
}

// Asks mutter to record its monitor and gives the PipeWire node of the stream; false if it
// would not.
bool RecordMonitor(QDBusConnection &bus, std::uint32_t *node)
{
    // mutter may not have put its interfaces on the bus yet when its Wayland socket is there.
    QElapsedTimer clock;
    clock.start();
    while (!bus.interface()->isServiceRegistered(Service)) {
        if (clock.elapsed() > NodeLimitMs) {
            std::fprintf(stderr, "mutter offers no screen cast on the session bus\n");
            return false;
        }
        QThread::msleep(20);
    }
    QDBusInterface screenCast(Service, QStringLiteral("/org/gnome/Mutter/ScreenCast"), Service,
                              bus);
    // The tests read pictures, not motion: no animations while the cast runs.
    const QVariantMap still{{QStringLiteral("disable-animations"), true}};
    const QDBusReply<QDBusObjectPath> created =
        screenCast.call(QStringLiteral("CreateSession"), still);
    if (!created.isValid()) {
        std::fprintf(stderr, "no screen cast session: %s\n", qPrintable(created.error().message()));
        return false;
    }
    QDBusInterface session(Service, created.value().path(), Service + QStringLiteral(".Session"),
                           bus);
    // The primary monitor, without the pointer.
    const QVariantMap hidden{{QStringLiteral("cursor-mode"), QVariant::fromValue(0U)}};
    const QDBusReply<QDBusObjectPath> stream =
        session.call(QStringLiteral("RecordMonitor"), QString(), hidden);
    if (!stream.isValid()) {
        std::fprintf(stderr, "mutter would not record its monitor: %s\n",
                     qPrintable(stream.error().message()));
        return false;
    }
    NodeWatch watch;
    bus.connect(Service, stream.value().path(), Service + QStringLiteral(".Stream"),
                QStringLiteral("PipeWireStreamAdded"), &watch, SLOT(StreamAdded(uint)));
    const QDBusMessage started = session.call(QStringLiteral("Start"));
    if (started.type() == QDBusMessage::ErrorMessage) {
        std::fprintf(stderr, "the screen cast did not start: %s\n",
                     qPrintable(started.errorMessage()));
        return false;
    }
    if (!watch.Added()) {
        QEventLoop loop;
        QObject::connect(&watch, &NodeWatch::Announced, &loop, &QEventLoop::quit);
        QTimer::singleShot(NodeLimitMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (!watch.Added()) {
        std::fprintf(stderr, "mutter named no PipeWire node for the stream\n");
        return false;
    }
    *node = watch.Node();
    return true;
}

// Answers one grab of the latest picture.
void Grab(Picture &picture, int x, int y, int width, int height)
{
    const std::lock_guard lock(picture.mutex);
    if (width <= 0 || height <= 0 || x < 0 || y < 0 || x + width > picture.width ||
        y + height > picture.height) {
        std::cout << "failed\n" << std::flush;
        return;
    }
    const auto came =
        std::chrono::duration_cast<std::chrono::nanoseconds>(picture.came.time_since_epoch());
    std::cout << "frame " << picture.count << ' ' << width << ' ' << height << ' ' << came.count()
              << '\n';
    for (int row = y; row < y + height; ++row) {
        std::cout.write(reinterpret_cast<const char *>(
                            &picture.pixels[static_cast<std::size_t>(row) * picture.width + x]),
                        static_cast<std::streamsize>(width) * 4);
    }
    std::cout.flush();
}

} // namespace

int main(int argc, char *argv[])
{
    const QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    std::uint32_t node = 0;
    if (!RecordMonitor(bus, &node)) {
        return 1;
    }

    pw_init(&argc, &argv);
    Cast cast;
    pw_thread_loop *loop = pw_thread_loop_new("screencast", nullptr);
    pw_context *context = pw_context_new(pw_thread_loop_get_loop(loop), nullptr, 0);
    pw_thread_loop_start(loop);
    pw_thread_loop_lock(loop);
    pw_core *core = pw_context_connect(context, nullptr, 0);
    if (core == nullptr) {
        pw_thread_loop_unlock(loop);
        std::fprintf(stderr, "no connection to PipeWire\n");
        return 1;
    }
    cast.stream = pw_stream_new(core, "muruteka-screencast",
                                pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY,
                                                  "Capture", PW_KEY_MEDIA_ROLE, "Screen", nullptr));
    pw_stream_events events{};
    events.version = PW_VERSION_STREAM_EVENTS;
    events.param_changed = FormatChanged;
    events.process = Process;
    spa_hook listener{};
    pw_stream_add_listener(cast.stream, &listener, &events, &cast);
    std::uint8_t buffer[1024];
    spa_pod_builder builder{};
    spa_pod_builder_init(&builder, buffer, sizeof(buffer));
    const spa_pod *formats = Formats(builder);
    // PipeWire's flags are bits of one enum, combined.
    constexpr auto Bits = PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS;
    // NOLINTNEXTLINE(clang-analyzer-optin.core.EnumCastOutOfRange)
    const auto flags = static_cast<pw_stream_flags>(Bits);
    const int connected =
        pw_stream_connect(cast.stream, PW_DIRECTION_INPUT, node, flags, &formats, 1);
    pw_thread_loop_unlock(loop);
    if (connected < 0) {
        std::fprintf(stderr, "the stream did not connect: %s\n", std::strerror(-connected));
        return 1;
    }

    {
        std::unique_lock lock(cast.picture.mutex);
        if (!cast.picture.arrived.wait_for(lock, PictureLimit,
                                           [&cast] { return cast.picture.count > 0; })) {
            std::fprintf(stderr, "no picture came from the stream\n");
            return 1;
        }
        std::cout << "ready " << cast.picture.width << ' ' << cast.picture.height << '\n'
                  << std::flush;
    }

    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string command;
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        words >> command >> x >> y >> width >> height;
        if (command == "grab") {
            Grab(cast.picture, x, y, width, height);
        } else {
            std::cout << "failed\n" << std::flush;
        }
    }

    pw_thread_loop_lock(loop);
    pw_stream_destroy(cast.stream);
    pw_core_disconnect(core);
    pw_thread_loop_unlock(loop);
    pw_thread_loop_stop(loop);
    pw_context_destroy(context);
    pw_thread_loop_destroy(loop);
    pw_deinit();
    return 0;
}

#include "mutterscreencast.moc"
