/*
 * Relays one Wayland client's connection to the compositor and reads a copy of the traffic on the
 * way. The constructor binds a listening socket and starts a thread, which accepts a client,
 * connects to the compositor and polls both ends. Each chunk that arrives goes through Pass, which
 * has Read cut it into messages and Message update the results before the bytes are sent on. The
 * results are shared with the test's thread under the mutex, while the parsing state belongs to
 * the relay's thread alone. The destructor wakes that thread through a pipe and joins it before it
 * closes what the thread polls.
 */
#include "waylandtap.h"

#include "waylandsession.h"

#include <QDir>
#include <QFile>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// libwayland puts at most 28 descriptors in one send; room for a few sends read at once.
constexpr std::size_t MostDescriptors = std::size_t{28} * 4;
constexpr std::size_t ControlBytes = CMSG_SPACE(sizeof(int) * MostDescriptors);
constexpr std::size_t ChunkBytes = std::size_t{16} * 1024;
constexpr std::uint32_t DisplayObject = 1;
// The serial of the tap's own ping; the compositor ignores an answer to a ping it did not send.
constexpr std::uint32_t TapSerial = 0x6D757275;
// Two header words and the serial: 8 + 4 bytes.
constexpr std::size_t PingBytes = 12;

// The messages read here, by the opcodes that the protocols' descriptions give them: each
// interface numbers its requests, and apart from them its events, from 0 in the order listed.
constexpr std::uint32_t DisplayGetRegistry = 1;
// The same number as the get_registry request above, so an opcode means nothing until the
// direction is known.
constexpr std::uint32_t DisplayDeleteIdEvent = 1;
constexpr std::uint32_t RegistryBind = 0;
constexpr std::uint32_t CompositorCreateSurface = 0;
constexpr std::uint32_t SurfaceAttach = 1;
constexpr std::uint32_t SurfaceDamage = 2;
constexpr std::uint32_t SurfaceCommit = 6;
constexpr std::uint32_t SurfaceDamageBuffer = 9;
constexpr std::uint32_t WmBaseGetXdgSurface = 2;
constexpr std::uint32_t WmBasePong = 3;
constexpr std::uint32_t WmBasePingEvent = 0;
constexpr std::uint32_t XdgSurfaceGetToplevel = 1;
constexpr std::uint32_t ToplevelDestroy = 0;
constexpr std::uint32_t ToplevelCloseEvent = 1;

// Each message starts with its object's id and a word holding its length and opcode; every
// argument takes whole words, in the byte order of the machine.
std::uint32_t Word(QByteArrayView bytes, qsizetype at)
{
    // Copied rather than cast, since the offset may not be aligned for a word. The caller checks
    // that four bytes are there.
    std::uint32_t word = 0;
    std::memcpy(&word, bytes.data() + at, sizeof word);
    return word;
}

bool AddressOf(const QString &path, sockaddr_un *address)
{
    const QByteArray name = QFile::encodeName(path);
    *address = {};
    address->sun_family = AF_UNIX;
    // The name must leave room for a terminating zero, which the cleared structure supplies: with
    // the 108 bytes of Linux, 107 is the longest that fits.
    if (static_cast<std::size_t>(name.size()) >= sizeof address->sun_path) {
        return false;
    }
    std::memcpy(address->sun_path, name.constData(), static_cast<std::size_t>(name.size()));
    return true;
}

// Returns a descriptor that the caller must close, or -1.
int Connect(const QString &path)
{
    sockaddr_un address{};
    if (!AddressOf(path, &address)) {
        return -1;
    }
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket >= 0 &&
        ::connect(socket, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        ::close(socket);
        return -1;
    }
    return socket;
}

// Sends all the bytes, however many calls that takes. The descriptors stay the caller's to close,
// and there may be no more of them than the control buffer holds.
bool Send(int to, const char *data, std::size_t size, const std::vector<int> &descriptors)
{
    alignas(cmsghdr) std::array<char, ControlBytes> control{};
    std::size_t done = 0;
    while (done < size) {
        iovec part{const_cast<char *>(data + done), size - done};
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        // The descriptors go with the first bytes, as they came.
        if (done == 0 && !descriptors.empty()) {
            const std::size_t bytes = sizeof(int) * descriptors.size();
            message.msg_control = control.data();
            // Set before CMSG_FIRSTHDR, which returns null when the length has no room for a
            // header. The space includes the padding after the data and the header's own length
            // does not: for one descriptor on 64-bit Linux, 24 and 20.
            message.msg_controllen = CMSG_SPACE(bytes);
            cmsghdr *header = CMSG_FIRSTHDR(&message);
            header->cmsg_level = SOL_SOCKET;
            header->cmsg_type = SCM_RIGHTS;
            header->cmsg_len = CMSG_LEN(bytes);
            std::memcpy(CMSG_DATA(header), descriptors.data(), bytes);
        }
        // Without MSG_NOSIGNAL, a peer that has hung up would raise SIGPIPE and by default end the
        // whole test program; this way it is an ordinary error.
        const ssize_t sent = ::sendmsg(to, &message, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent < 0) {
            return false;
        }
        // A stream socket may take only a part: of 100 bytes with 60 sent, the next round sends
        // the 40 from offset 60, without descriptors.
        done += static_cast<std::size_t>(sent);
    }
    return true;
}

// Numbers the taps of this process, so that two in one session get different socket names.
std::atomic<int> taps{0};

} // namespace

WaylandTap::WaylandTap(const WaylandSession &session)
    : name_(QStringLiteral("muruteka-tap-%1").arg(taps++)),
      path_(QDir(session.RuntimeDir()).filePath(name_)), compositor_(session.Socket())
{
    sockaddr_un address{};
    if (!session.IsRunning() || !AddressOf(path_, &address)) {
        Fail(QStringLiteral("no session to tap, or its folder's path is too long"));
        return;
    }
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The session's user, who runs the client, must be able to connect.
    if (listener_ < 0 ||
        ::bind(listener_, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 ||
        ::chmod(address.sun_path, 0666) != 0 || ::listen(listener_, 1) != 0 ||
        ::pipe2(stop_, O_CLOEXEC) != 0) {
        Fail(QStringLiteral("cannot listen on %1: %2")
                 .arg(path_, QString::fromLocal8Bit(std::strerror(errno))));
        if (listener_ >= 0) {
            ::close(listener_);
            // Marks the tap as not listening and keeps the destructor from closing the same
            // descriptor again.
            listener_ = -1;
        }
        return;
    }
    // Last, once the socket and the pipe that Run polls exist. A client that connects before the
    // thread gets to accept waits in the socket's backlog.
    thread_ = std::thread([this] { Run(); });
}

WaylandTap::~WaylandTap()
{
    if (thread_.joinable()) {
        const char stop = 0;
        // The byte is never read, so the pipe stays readable and ends whichever of Run's two poll
        // loops comes to it.
        while (::write(stop_[1], &stop, 1) < 0 && errno == EINTR) {
        }
        thread_.join();
    }
    for (const int end : stop_) {
        if (end >= 0) {
            ::close(end);
        }
    }
    if (listener_ >= 0) {
        ::close(listener_);
        // Closing a bound Unix socket leaves its file in place.
        QFile::remove(path_);
    }
}

QString WaylandTap::Failure() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return failure_;
}

// Returns at once if the connection has already ended, since the condition is tested before the
// wait. A compositor that cannot be reached counts as an end too.
bool WaylandTap::WaitForHangUp(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(mutex_);
    return hungUp_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return ended_; });
}

// A copy made under the lock, so its counts and flags belong to the same moment even while the
// relay runs on.
WaylandTap::Seen WaylandTap::What() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
}

std::vector<WaylandTap::Commit> WaylandTap::Commits() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return commits_;
}

// Keeps the first reason, as later ones tend to follow from it. Call it without holding mutex_,
// which cannot be locked twice by one thread.
void WaylandTap::Fail(const QString &why)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    if (failure_.isEmpty()) {
        failure_ = why;
    }
}

void WaylandTap::Run()
{
    std::array<pollfd, 2> waiting{{{listener_, POLLIN, 0}, {stop_[0], POLLIN, 0}}};
    int client = -1;
    // Accepts a single client; a failed accept or an interrupted poll just goes round again.
    while (client < 0) {
        if (::poll(waiting.data(), waiting.size(), -1) < 0 && errno != EINTR) {
            Fail(QStringLiteral("poll failed while waiting for the client"));
            return;
        }
        if (waiting[1].revents != 0) {
            return;
        }
        if ((waiting[0].revents & POLLIN) != 0) {
            client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        }
    }
    const int compositor = Connect(compositor_);
    if (compositor < 0) {
        // The relay loop below is then skipped, and the client finds its connection closed.
        Fail(QStringLiteral("cannot reach the compositor at ") + compositor_);
    }
    std::array<pollfd, 3> ends{
        {{client, POLLIN, 0}, {compositor, POLLIN, 0}, {stop_[0], POLLIN, 0}}};
    while (compositor >= 0) {
        if (::poll(ends.data(), ends.size(), -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        if (ends[2].revents != 0) {
            break;
        }
        // Tests for any event, not just POLLIN: a hang-up or an error may come alone, and Pass
        // finds out by reading, after it has handed on the data still queued.
        if (ends[0].revents != 0 && !Pass(client, compositor, Requests)) {
            break;
        }
        if (ends[1].revents != 0 && !Pass(compositor, client, Events)) {
            break;
        }
    }
    ::close(client);
    if (compositor >= 0) {
        ::close(compositor);
    }
    {
        // Changed under the lock, so that a waiter cannot miss the notification between testing
        // the flag and going to sleep.
        const std::lock_guard<std::mutex> lock(mutex_);
        ended_ = true;
    }
    hungUp_.notify_all();
}

// Handles one read's worth of data. The messages are recorded before they are sent on, so the
// results already show a close by the time the client can react to it.
bool WaylandTap::Pass(int from, int to, Direction direction)
{
    std::array<char, ChunkBytes + PingBytes> data{};
    alignas(cmsghdr) std::array<char, ControlBytes> control{};
    // Reads at most ChunkBytes, which leaves the last 12 bytes of the buffer free for the ping.
    iovec part{data.data(), ChunkBytes};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control.data();
    message.msg_controllen = control.size();
    ssize_t got = 0;
    do {
        // Close-on-exec from the start, so that a program launched meanwhile by another thread
        // does not inherit the descriptors.
        got = ::recvmsg(from, &message, MSG_CMSG_CLOEXEC);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) {
        return false;
    }
    if ((message.msg_flags & MSG_CTRUNC) != 0) {
        Fail(QStringLiteral("more descriptors at once than the tap has room for"));
    }
    std::vector<int> descriptors;
    for (cmsghdr *header = CMSG_FIRSTHDR(&message); header != nullptr;
         header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_RIGHTS) {
            // The length covers the header as well: on 64-bit Linux, two descriptors give (24 -
            // 16) / 4 = 2.
            const std::size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
            for (std::size_t i = 0; i < count; ++i) {
                int descriptor = -1;
                std::memcpy(&descriptor, CMSG_DATA(header) + i * sizeof(int), sizeof descriptor);
                descriptors.push_back(descriptor);
            }
        }
    }
    Read(direction, QByteArrayView(data.data(), got));
    auto size = static_cast<std::size_t>(got);
    // Right behind the close, in the same send and so in the same read of the client's, the tap
    // pings the client: a client answers a ping as it handles it, so whatever it sends after
    // its answer, it sent with the close in hand. Only between two messages, though.
    if (direction == Events && pingDue_ && pending_[Events].isEmpty()) {
        // The second word holds the length in its upper half and the opcode in its lower: 12 << 16
        // | 0 is 0xC0000.
        const std::array<std::uint32_t, 3> ping{wmBase_, (PingBytes << 16) | WmBasePingEvent,
                                                TapSerial};
        std::memcpy(data.data() + size, ping.data(), PingBytes);
        size += PingBytes;
        pingDue_ = false;
    }
    const bool sent = Send(to, data.data(), size, descriptors);
    // The kernel gives the receiver duplicates, so these copies must be closed whether or not the
    // send worked; otherwise each buffer or keymap passed would leak one.
    for (const int descriptor : descriptors) {
        ::close(descriptor);
    }
    return sent;
}

// A chunk may end anywhere in a message, so each direction keeps its unfinished tail. With 20
// bytes that hold a 12-byte message and the first 8 of a 16-byte one, the first is handled and 8
// bytes wait for the next chunk.
void WaylandTap::Read(Direction direction, QByteArrayView bytes)
{
    if (lost_) {
        return;
    }
    QByteArray &pending = pending_[direction];
    pending.append(bytes);
    qsizetype at = 0;
    while (pending.size() - at >= 8) {
        const std::uint32_t object = Word(pending, at);
        const std::uint32_t lengthAndOpcode = Word(pending, at + 4);
        // For example, 0x000C0001 is a message of 12 bytes, header included, with opcode 1.
        const qsizetype length = lengthAndOpcode >> 16;
        if (length < 8 || length % 4 != 0) {
            // Out of step with the messages: nothing after this can be read.
            Fail(QStringLiteral("a message of %1 bytes on the wire").arg(length));
            // Stops the reading in both directions, while Pass goes on relaying the bytes.
            lost_ = true;
            return;
        }
        if (pending.size() - at < length) {
            break;
        }
        // The arguments are a view into the pending bytes, valid only during the call; what is
        // handled is removed after the loop.
        Message(direction, object, lengthAndOpcode & 0xFFFFU,
                QByteArrayView(pending).sliced(at + 8, length - 8));
        at += length;
    }
    pending.remove(0, at);
}

void WaylandTap::Message(Direction direction, std::uint32_t object, std::uint32_t opcode,
                         QByteArrayView arguments)
{
    // The argument at word i, or 0 where the message is too short to hold it.
    const auto argument = [&arguments](qsizetype i) -> std::uint32_t {
        return arguments.size() >= (i + 1) * 4 ? Word(arguments, i * 4) : 0;
    };
    // An id that is not in the table gives an empty name, which matches none of the branches
    // below.
    const QByteArray interface =
        object == DisplayObject ? QByteArrayLiteral("wl_display") : interfaces_.value(object);
    if (direction == Events) {
        // The compositor lets go of an id only once the object is gone, and the client makes a
        // new object with it only after this: an id always means the object last made with it.
        if (interface == "wl_display" && opcode == DisplayDeleteIdEvent) {
            interfaces_.remove(argument(0));
            damage_.remove(argument(0));
        } else if (interface == "xdg_toplevel" && opcode == ToplevelCloseEvent) {
            const std::lock_guard<std::mutex> lock(mutex_);
            seen_.closed = true;
            // The ping is addressed to the client's xdg_wm_base, so none is due before the client
            // has bound one.
            pingDue_ = wmBase_ != 0;
        }
        return;
    }
    if (interface == "wl_display" && opcode == DisplayGetRegistry) {
        interfaces_.insert(argument(0), QByteArrayLiteral("wl_registry"));
    } else if (interface == "wl_registry" && opcode == RegistryBind) {
        // bind(name, the interface's name as a string, version, new id)
        const qsizetype length = argument(1);
        // Strings are padded to whole words. "wl_compositor" has length 14 with its terminating
        // zero and takes 16 bytes, so the version is at 24 and the new id at 28 of 32 argument
        // bytes.
        const qsizetype padded = (length + 3) / 4 * 4;
        if (length > 0 && arguments.size() >= 8 + padded + 8) {
            const std::uint32_t id = Word(arguments, 8 + padded + 4);
            // The length on the wire counts the terminating zero, which the name leaves out.
            const QByteArray name = arguments.sliced(8, length - 1).toByteArray();
            interfaces_.insert(id, name);
            wmBase_ = name == "xdg_wm_base" ? id : wmBase_;
        }
    } else if (interface == "wl_compositor" && opcode == CompositorCreateSurface) {
        interfaces_.insert(argument(0), QByteArrayLiteral("wl_surface"));
    } else if (interface == "xdg_wm_base" && opcode == WmBaseGetXdgSurface) {
        interfaces_.insert(argument(0), QByteArrayLiteral("xdg_surface"));
    } else if (interface == "xdg_surface" && opcode == XdgSurfaceGetToplevel) {
        interfaces_.insert(argument(0), QByteArrayLiteral("xdg_toplevel"));
    } else if (interface == "xdg_wm_base" && opcode == WmBasePong && argument(0) == TapSerial) {
        const std::lock_guard<std::mutex> lock(mutex_);
        seen_.answered = true;
    } else if (interface == "wl_surface" && opcode == SurfaceAttach && argument(0) != 0) {
        const std::lock_guard<std::mutex> lock(mutex_);
        // The answer is tested first, because once it has come the close has too.
        ++(seen_.answered ? seen_.framesAfter
                          : (seen_.closed ? seen_.framesInFlight : seen_.framesBefore));
    } else if (interface == "wl_surface" &&
               (opcode == SurfaceDamage || opcode == SurfaceDamageBuffer)) {
        // damage(x, y, width, height), in the surface's pixels or, for damage_buffer, the
        // buffer's: the same at a scale of 1.
        const auto at = [&argument](qsizetype i) {
            return static_cast<int>(static_cast<std::int32_t>(argument(i)));
        };
        QRect &damage = damage_[object];
        // Grows to the rectangle around all the damage: 10 by 10 at (0, 0) and again at (20, 20)
        // give 30 by 30 at (0, 0).
        damage = damage.united(QRect(at(0), at(1), at(2), at(3)));
    } else if (interface == "wl_surface" && opcode == SurfaceCommit) {
        // Taking the damage out starts the surface's next frame from nothing; a surface without
        // any gives an empty rectangle.
        const Commit commit{std::chrono::steady_clock::now(), damage_.take(object)};
        const std::lock_guard<std::mutex> lock(mutex_);
        commits_.push_back(commit);
    } else if (interface == "xdg_toplevel" && opcode == ToplevelDestroy) {
        const std::lock_guard<std::mutex> lock(mutex_);
        seen_.teardownsAfter += seen_.closed ? 1 : 0;
    }
}
