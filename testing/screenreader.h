#ifndef MURUTEKA_TESTING_SCREENREADER_H
#define MURUTEKA_TESTING_SCREENREADER_H

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

// The Orca screen reader on an X display, in the test's D-Bus session, as a blind player runs
// it: a home of its own with the stock settings, its speech through a speech-dispatcher of its
// own into ALSA's null device (without any sound device speech-dispatcher hangs, and Orca with
// it). What Orca says is read from its debug log, the SPEECH OUTPUT lines, as it writes them: the
// log goes to a pseudo-terminal, where Orca writes each line at once rather than in blocks.
class ScreenReader
{
public:
    ScreenReader() = default;
    ~ScreenReader();
    ScreenReader(const ScreenReader &) = delete;
    ScreenReader &operator=(const ScreenReader &) = delete;
    ScreenReader(ScreenReader &&) = delete;
    ScreenReader &operator=(ScreenReader &&) = delete;

    // Starts speech-dispatcher and Orca and waits until Orca says it is on; false with the
    // reason in Failure().
    bool Start(const QString &display);
    QString Failure() const { return failure_; }
    bool IsRunning() const { return orca_.state() != QProcess::NotRunning; }

    // Everything Orca has said so far, an utterance a line, without a final full stop.
    QStringList Spoken() const;
    // Waits until Orca says `words` (within an utterance, in any case) after the utterance last
    // heard, and
    // takes that one as heard; `before` gets what it said in between. On a timeout Failure()
    // says what Orca said meanwhile.
    bool Hear(const QString &words, int timeoutMs, QStringList *before = nullptr);
    // The utterance that the last Hear found.
    QString LastHeard() const;
    // The same for an utterance of `words` alone.
    bool HearExactly(const QString &words, int timeoutMs, QStringList *before = nullptr);
    // The same for an utterance that `pattern` finds anything in, for words that Orca's versions
    // put differently.
    bool HearMatch(const QRegularExpression &pattern, int timeoutMs, QStringList *before = nullptr);
    // What Orca says of a button named `name`: Orca 43 calls it a push button, later ones a button.
    static QRegularExpression Button(const QString &name);
    // What Orca says of a scroll bar named `name` at `value`: Orca 51 calls it a horizontal one.
    static QRegularExpression ScrollBar(const QString &name, int value);
    // Takes everything said so far as heard.
    void SkipSpoken();
    // What Orca said after the last heard utterance, for a failure message.
    QString SaidSinceHeard() const;
    // Whether Orca watches the keyboard itself, on the display, as later versions do, rather than
    // being handed each key by the toolkit: it then sees and may echo every key, whatever the game
    // does with it, and holds up none but those it has grabbed for its commands.
    bool WatchesKeys() const { return watchesKeys_; }
    // How many utterances have been heard or skipped.
    qsizetype HeardCount() const { return heard_; }

private:
    // Reads Orca's log from the terminal until stopped.
    void Read();
    void Take(const QByteArray &line);
    bool HearWhere(const std::function<bool(const QString &)> &heard, const QString &what,
                   int timeoutMs, QStringList *before);
    bool WaitForSpeechSocket();

    QTemporaryDir home_;
    QProcess speech_;
    QProcess orca_;
    int terminal_ = -1;
    int orcaSide_ = -1;
    std::thread reader_;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    QStringList spoken_;
    QByteArray partial_;
    qsizetype heard_ = 0;
    std::atomic<bool> watchesKeys_{false};
    QString failure_;
};

#endif
