/*
 * Talks to a helper process over its pipes: Start waits for a "ready WIDTH HEIGHT" line, then Grab
 * writes a "grab X Y W H" line and reads back a "frame" header line followed by raw pixels. Header
 * and pixels share one stream, so a grab has to consume its whole answer before the next is asked
 * for. Grab is const yet drives the process, and a valid header updates the count and age that
 * Pictures() and Age() return.
 */
#include "screencast.h"

#include "gameprocess.h"

#include <QElapsedTimer>

#include <algorithm>

namespace {

constexpr int StartLimitMs = 15000;
// Counted separately for the header line and for the pixels, so one grab may wait about twice
// this.
constexpr int AnswerLimitMs = 5000;

QImage Failed(const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    return image;
}

} // namespace

ScreenCast::~ScreenCast()
{
    EndHelper(process_);
}

bool ScreenCast::Start(const std::function<void(QProcess &)> &prepare)
{
    if (!StartHelper(process_, prepare, QStringLiteral("the screen cast"), &failure_)) {
        return false;
    }
    QElapsedTimer clock;
    clock.start();
    // Lines of any other form are skipped; "ready 1024 768" sets a size of 1024 x 768.
    while (clock.elapsed() < StartLimitMs && process_.state() != QProcess::NotRunning) {
        if (!process_.canReadLine()) {
            process_.waitForReadyRead(100);
            continue;
        }
        const QList<QByteArray> words = process_.readLine().simplified().split(' ');
        if (words.size() == 3 && words[0] == "ready") {
            size_ = QSize(words[1].toInt(), words[2].toInt());
            return true;
        }
    }
    failure_ = QStringLiteral("the screen cast gave no picture: ") +
               QString::fromLocal8Bit(process_.readAllStandardError());
    return false;
}

QByteArray ScreenCast::ReadLine() const
{
    QElapsedTimer clock;
    clock.start();
    while (!process_.canReadLine()) {
        if (clock.elapsed() > AnswerLimitMs || process_.state() == QProcess::NotRunning) {
            return {};
        }
        process_.waitForReadyRead(100);
    }
    return process_.readLine();
}

QImage ScreenCast::Grab(const QRect &area) const
{
    // Refused before anything is written, so the client owes no answer that a later grab could
    // mistake for its own.
    if (area.isEmpty() || !QRect(QPoint(0, 0), size_).contains(area)) {
        return Failed(area.size());
    }
    const auto asked = std::chrono::steady_clock::now();
    process_.write(QStringLiteral("grab %1 %2 %3 %4\n")
                       .arg(area.x())
                       .arg(area.y())
                       .arg(area.width())
                       .arg(area.height())
                       .toLatin1());
    const QList<QByteArray> words = ReadLine().simplified().split(' ');
    if (words.size() != 5 || words[0] != "frame" || words[2].toInt() != area.width() ||
        words[3].toInt() != area.height()) {
        return Failed(area.size());
    }
    pictures_ = words[1].toULongLong();
    // Both clocks are the system's monotonic one.
    const std::chrono::steady_clock::time_point came{
        std::chrono::nanoseconds(words[4].toLongLong())};
    // A picture that came at 60 ms for a grab asked at 100 ms is 40 ms old; one that came at 103
    // ms counts as 0, not as -3.
    age_ = std::max(asked - came, std::chrono::steady_clock::duration::zero());
    // Rows of four bytes a pixel, as Format_RGB32 lays them out with no padding.
    QImage image(area.size(), QImage::Format_RGB32);
    char *pixels = reinterpret_cast<char *>(image.bits());
    const qsizetype total = image.sizeInBytes();
    qsizetype got = 0;
    QElapsedTimer clock;
    clock.start();
    while (got < total) {
        // Pixels may have been buffered along with the header line, and waitForReadyRead reports
        // only new data, so the buffer is looked at first.
        if (process_.bytesAvailable() == 0 && !process_.waitForReadyRead(100)) {
            if (clock.elapsed() > AnswerLimitMs || process_.state() == QProcess::NotRunning) {
                return Failed(area.size());
            }
            continue;
        }
        const qint64 read = process_.read(pixels + got, total - got);
        if (read < 0) {
            return Failed(area.size());
        }
        got += read;
    }
    return image;
}
