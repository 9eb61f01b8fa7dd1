#ifndef MURUTEKA_TESTING_SCREENCAST_H
#define MURUTEKA_TESTING_SCREENCAST_H

#include <QImage>
#include <QProcess>
#include <QRect>
#include <QSize>
#include <QString>

#include <chrono>
#include <functional>

// A compositor's monitor as its screen cast shows it, through the tests' own PipeWire client
// (mutterscreencast): each grab reads the latest picture the compositor sent, which it sends
// whenever what the monitor shows has changed.
class ScreenCast
{
public:
    ScreenCast() = default;
    ~ScreenCast();
    ScreenCast(const ScreenCast &) = delete;
    ScreenCast &operator=(const ScreenCast &) = delete;
    ScreenCast(ScreenCast &&) = delete;
    ScreenCast &operator=(ScreenCast &&) = delete;

    // Starts the client that `prepare` sets up and waits for its first picture; false, with the
    // reason in Failure(), if none came.
    bool Start(const std::function<void(QProcess &)> &prepare);
    QString Failure() const { return failure_; }
    // The monitor's size in pixels.
    QSize Size() const { return size_; }

    // A part of the monitor as its latest picture shows it; all magenta when the area does not
    // lie on the monitor or the client did not answer.
    QImage Grab(const QRect &area) const;
    // How many pictures have come so far, as of the last grab.
    quint64 Pictures() const { return pictures_; }
    // How long before the last grab was asked for its picture had come: what the monitor
    // showed then, it may have shown no longer when the grab began.
    std::chrono::nanoseconds Age() const { return age_; }

private:
    // The next line of the client's output; empty when none came in time.
    QByteArray ReadLine() const;

    mutable QProcess process_;
    mutable quint64 pictures_ = 0;
    mutable std::chrono::nanoseconds age_{0};
    QSize size_;
    QString failure_;
};

#endif
