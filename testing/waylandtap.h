#ifndef MURUTEKA_TESTING_WAYLANDTAP_H
#define MURUTEKA_TESTING_WAYLANDTAP_H

#include <QByteArray>
#include <QByteArrayView>
#include <QCoreApplication>
#include <QHash>
#include <QRect>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

class WaylandSession;

// A socket of its own in a Wayland session that passes one client's connection through to the
// compositor, descriptors and all, and reads the messages on the wire as they go by: when the
// compositor asks a window to close, and what the client still does with its surfaces and
// windows after that, and each frame it commits. Of its own it adds one message, a ping behind the
// close.
class WaylandTap
{
public:
    explicit WaylandTap(const WaylandSession &session);
    ~WaylandTap();
    WaylandTap(const WaylandTap &) = delete;
    WaylandTap &operator=(const WaylandTap &) = delete;
    WaylandTap(WaylandTap &&) = delete;
    WaylandTap &operator=(WaylandTap &&) = delete;

    bool IsListening() const { return listener_ >= 0; }
    QString Failure() const;
    // What a client sets WAYLAND_DISPLAY to, to reach the compositor through the tap.
    QString Display() const { return name_; }
    // The compositor knows a client by the process at the other end of its socket: through the
    // tap, this one.
    static qint64 Owner() { return QCoreApplication::applicationPid(); }

    struct Seen
    {
        int framesBefore = 0; // buffers the client attached to a surface before the close
        bool closed = false;  // the compositor asked one of the client's windows to close
        // The tap pings the client right behind the close, and the client answers as it reads
        // the ping: frames after the close and before the answer were on their way before the
        // client had read the close, those after the answer it sent knowing of it. A client
        // that ends at once may never send its answer.
        int framesInFlight = 0;
        bool answered = false;
        int framesAfter = 0;
        int teardownsAfter = 0; // windows that the client destroyed itself after the close
    };
    // A frame that the client committed to one of its surfaces: when the tap passed it on, and
    // the part of the surface it said it had drawn anew since its last commit (empty when it
    // said nothing).
    struct Commit
    {
        std::chrono::steady_clock::time_point At;
        QRect Damage;
    };
    // Every commit so far, in order.
    std::vector<Commit> Commits() const;

    // Waits up to `timeoutMs` for the client to hang up; false when it is still connected.
    bool WaitForHangUp(int timeoutMs);
    Seen What() const;

private:
    enum Direction
    {
        Requests, // from the client
        Events,   // from the compositor
    };

    void Run();
    // Hands on what `from` has sent; false once either side has hung up.
    bool Pass(int from, int to, Direction direction);
    void Read(Direction direction, QByteArrayView bytes);
    void Message(Direction direction, std::uint32_t object, std::uint32_t opcode,
                 QByteArrayView arguments);
    void Fail(const QString &why);

    QString name_;
    QString path_;
    QString compositor_;
    int listener_ = -1;
    int stop_[2] = {-1, -1};
    std::thread thread_;
    // The interfaces of the client's objects that matter here, by object id; only the relay's
    // thread touches them.
    QHash<std::uint32_t, QByteArray> interfaces_;
    QByteArray pending_[2];
    // What each surface has said it drew since its last commit.
    QHash<std::uint32_t, QRect> damage_;
    std::uint32_t wmBase_ = 0;
    bool pingDue_ = false;
    bool lost_ = false;

    mutable std::mutex mutex_;
    std::condition_variable hungUp_;
    bool ended_ = false;
    Seen seen_;
    std::vector<Commit> commits_;
    QString failure_;
};

#endif
