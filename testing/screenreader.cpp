/*
 * Runs Orca against a speech-dispatcher of its own and tells a test what Orca says, taken from
 * Orca's debug log. Start brings up speech-dispatcher, then a pseudo-terminal with a thread that
 * reads it, then Orca, which writes its log into that terminal. The thread cuts the log into lines
 * and appends each utterance to spoken_, which mutex_ guards. The Hear methods poll copies of that
 * list from heard_ on, the index of the first utterance not yet consumed, so a test hears things
 * in the order they were said.
 */
#include "screenreader.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>

namespace {

// Orca and speech-dispatcher take a second or two to start; a loaded machine, more.
constexpr int StartLimitMs = 30000;
// The longest the reader thread sleeps before it looks at stopping_ again, and so about how long
// the destructor may wait to join it.
constexpr int PollMs = 50;

// speech-dispatcher's settings: speech into ALSA's null device, with espeak-ng.
constexpr char SpeechSettings[] = "AudioOutputMethod \"alsa\"\n"
                                  "AudioALSADevice \"null\"\n"
                                  "AddModule \"espeak-ng\" \"sd_espeak-ng\" \"espeak-ng.conf\"\n"
                                  "DefaultModule espeak-ng\n";

// A short write counts as a failure. Empty contents succeed, 0 bytes written of 0, and leave an
// empty file, as for espeak-ng.conf.
bool WriteFile(const QString &path, const QByteArray &contents)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
}

// The id of a running Orca of this user, or 0. Orca runs once per user on a machine: it finds
// the others by their process name, in containers and chroots alike, and either leaves or, told
// to replace them, kills them.
qint64 OtherOrca()
{
    const QString uid = QString::number(getuid());
    const QStringList processes = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &pid : processes) {
        bool isProcess = false;
        const qint64 id = pid.toLongLong(&isProcess);
        QFile name(QStringLiteral("/proc/%1/comm").arg(pid));
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        // The number check comes first, since /proc also holds folders that are no processes. A
        // process may end between the listing and the opening; its files then fail to open and it
        // is passed over.
        if (!isProcess || !name.open(QIODevice::ReadOnly) || name.readAll().trimmed() != "orca" ||
            !status.open(QIODevice::ReadOnly)) {
            continue;
        }
        // The Uid line lists several ids with the real one first, which is what getuid() returns.
        // The multiline option lets ^ match at that line in the middle of the file.
        static const QRegularExpression RealUid(QStringLiteral("^Uid:\\s+(\\d+)"),
                                                QRegularExpression::MultilineOption);
        if (RealUid.match(QString::fromLatin1(status.readAll())).captured(1) == uid) {
            return id;
        }
    }
    return 0;
}

// `words` as a pattern that finds them, readable in a failure message: only the characters that
// mean something in a pattern are escaped.
QString Literally(const QString &words)
{
    // For example "Speed (fast)" becomes "Speed \(fast\)", while spaces and letters stay as they
    // are.
    QString pattern;
    for (const QChar c : words) {
        if (QStringLiteral("\\^$.|?*+()[]{}").contains(c)) {
            pattern += QLatin1Char('\\');
        }
        pattern += c;
    }
    return pattern;
}

} // namespace

// Orca goes before the speech-dispatcher it talks to. The descriptors are closed only once the
// thread is joined, because Read polls terminal_ until then. Start may have given up at any step,
// so each part is checked before it is ended.
ScreenReader::~ScreenReader()
{
    for (QProcess *process : {&orca_, &speech_}) {
        if (process->state() == QProcess::NotRunning) {
            continue;
        }
        process->terminate();
        if (!process->waitForFinished(5000)) {
            process->kill();
            process->waitForFinished();
        }
    }
    stopping_ = true;
    if (reader_.joinable()) {
        reader_.join();
    }
    for (const int fd : {orcaSide_, terminal_}) {
        if (fd >= 0) {
            close(fd);
        }
    }
}

bool ScreenReader::Start(const QString &display)
{
    if (!home_.isValid()) {
        failure_ = QStringLiteral("no folder for Orca's home");
        return false;
    }
    const QString home = home_.path();
    const QString speechConfig = home + QStringLiteral("/speech");
    const QString runtime = home + QStringLiteral("/runtime");
    if (!QDir().mkpath(speechConfig + QStringLiteral("/modules")) || !QDir().mkpath(runtime) ||
        !QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ExeOwner) ||
        !WriteFile(speechConfig + QStringLiteral("/speechd.conf"), SpeechSettings) ||
        !WriteFile(speechConfig + QStringLiteral("/modules/espeak-ng.conf"), {})) {
        failure_ = QStringLiteral("could not write speech-dispatcher's settings in ") + home;
        return false;
    }
    // This path reaches Orca through SPEECHD_ADDRESS and speech-dispatcher through --socket-path,
    // and WaitForSpeechSocket builds it again from home_: all three must agree.
    const QString socket = runtime + QStringLiteral("/speechd.sock");

    // Both see only the home of their own, in a locale whose messages are English.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("SPEECHD_ADDRESS"), QStringLiteral("unix_socket:") + socket);
    env.remove(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"));

    speech_.setProcessEnvironment(env);
    speech_.setStandardOutputFile(QProcess::nullDevice());
    speech_.setStandardErrorFile(home + QStringLiteral("/speech-dispatcher.err"));
    speech_.start(QStringLiteral("speech-dispatcher"),
                  {QStringLiteral("--run-single"), QStringLiteral("--timeout"), QStringLiteral("0"),
                   QStringLiteral("--config-dir"), speechConfig,
                   QStringLiteral("--communication-method"), QStringLiteral("unix_socket"),
                   QStringLiteral("--socket-path"), socket, QStringLiteral("--log-dir"), runtime});
    if (!speech_.waitForStarted()) {
        failure_ = QStringLiteral("speech-dispatcher did not start: ") + speech_.errorString();
        return false;
    }
    if (!WaitForSpeechSocket()) {
        return false;
    }

    // A terminal that passes the log through unchanged.
    terminal_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal_ < 0 || grantpt(terminal_) != 0 || unlockpt(terminal_) != 0) {
        failure_ = QStringLiteral("no pseudo-terminal for Orca's log");
        return false;
    }
    // ptsname returns a buffer that a later call may overwrite, so the name is copied at once for
    // Orca's command line.
    const QString orcaTerminal = QString::fromLocal8Bit(ptsname(terminal_));
    // Held open, so that the terminal lasts from before Orca opens it until after it closes it.
    orcaSide_ = open(ptsname(terminal_), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios raw = {};
    if (orcaSide_ < 0 || tcgetattr(orcaSide_, &raw) != 0) {
        failure_ = QStringLiteral("could not open ") + orcaTerminal;
        return false;
    }
    // Raw mode turns off echo and output processing, which would otherwise write each newline as
    // carriage return and newline.
    cfmakeraw(&raw);
    tcsetattr(orcaSide_, TCSANOW, &raw);
    // The thread reads before Orca starts: a terminal buffers only a little, and a writer blocks
    // once it is full.
    reader_ = std::thread([this] { Read(); });

    // Never in place of another: that may be the player's own screen reader, or another test's.
    if (const qint64 other = OtherOrca(); other != 0) {
        failure_ = QStringLiteral("Orca runs already for this user (process %1), and only one Orca "
                                  "runs for a user on a machine, in any container or chroot: run "
                                  "this test as another user, or after that Orca")
                       .arg(other);
        return false;
    }
    orca_.setProcessEnvironment(env);
    // With the channels merged, orca.err holds both standard output and standard error, and the
    // failure message below quotes its last 2000 bytes.
    orca_.setProcessChannelMode(QProcess::MergedChannels);
    orca_.setStandardOutputFile(home + QStringLiteral("/orca.err"));
    orca_.start(QStringLiteral("orca"), {QStringLiteral("--debug-file"), orcaTerminal});
    if (!orca_.waitForStarted()) {
        failure_ = QStringLiteral("Orca did not start: ") + orca_.errorString();
        return false;
    }
    // Written without the full stop that some versions speak, since Take removes it before the
    // words are compared.
    if (!HearExactly(QStringLiteral("Screen reader on"), StartLimitMs)) {
        QFile errors(home + QStringLiteral("/orca.err"));
        // Without an event loop the process's end is noticed only when asked.
        orca_.waitForFinished(0);
        failure_ = QStringLiteral("Orca did not say it was on (%1); it said: %2; its output: %3")
                       .arg(IsRunning() ? QStringLiteral("still running") : QStringLiteral("ended"),
                            SaidSinceHeard(),
                            errors.open(QIODevice::ReadOnly)
                                ? QString::fromUtf8(errors.readAll().right(2000))
                                : QString());
        return false;
    }
    return true;
}

// Keeps Start from launching Orca before speech-dispatcher has made its socket file. On a failure
// the message quotes the end of what speech-dispatcher wrote to its error file.
bool ScreenReader::WaitForSpeechSocket()
{
    const QString socket = home_.path() + QStringLiteral("/runtime/speechd.sock");
    QElapsedTimer clock;
    clock.start();
    while (!QFileInfo::exists(socket)) {
        if (speech_.state() == QProcess::NotRunning || clock.elapsed() > StartLimitMs) {
            QFile errors(home_.path() + QStringLiteral("/speech-dispatcher.err"));
            failure_ =
                QStringLiteral("speech-dispatcher made no socket (%1); it said: %2")
                    .arg(speech_.state() == QProcess::NotRunning ? QStringLiteral("it ended")
                                                                 : QStringLiteral("still running"),
                         errors.open(QIODevice::ReadOnly)
                             ? QString::fromUtf8(errors.readAll().right(2000))
                             : QString());
            return false;
        }
        QThread::msleep(10);
    }
    return true;
}

// Body of the reader thread. A read may end in the middle of a line, so bytes gather in partial_
// and only whole lines go to Take: after "ab\ncd" Take gets "ab", and "cd" waits for the rest.
void ScreenReader::Read()
{
    char buffer[4096];
    while (!stopping_) {
        pollfd ready = {terminal_, POLLIN, 0};
        if (poll(&ready, 1, PollMs) <= 0 || (ready.revents & POLLIN) == 0) {
            continue;
        }
        const ssize_t got = read(terminal_, buffer, sizeof buffer);
        if (got <= 0) {
            continue;
        }
        partial_.append(buffer, got);
        qsizetype end = 0;
        while ((end = partial_.indexOf('\n')) >= 0) {
            Take(partial_.left(end));
            partial_.remove(0, end + 1);
        }
    }
}

void ScreenReader::Take(const QByteArray &line)
{
    // 14:25:15.408039 - SPEECH OUTPUT: 'Screen reader on.'{'established': False}, with the
    // voice after the text in a few forms, or none; Orca 51 spreads a long voice over the lines
    // that follow.
    static const QRegularExpression Speech(
        QStringLiteral("SPEECH OUTPUT: '(.*?)'(?: voice=\\S+)?\\s*(?:\\{.*)?$"));
    if (line.contains(": Starting key watcher.")) {
        watchesKeys_ = true;
    }
    // Decoded a whole line at a time, so no UTF-8 character is split. An apostrophe in the text
    // does not end it early: in 'It's on.' the match grows past the first one, because what
    // follows there fits neither a voice nor a brace up to the line's end.
    const QRegularExpressionMatch said = Speech.match(QString::fromUtf8(line));
    if (!said.hasMatch()) {
        return;
    }
    // Orca 43 and 48 end an utterance with a full stop, Orca 51 not: the words are kept without.
    QString words = said.captured(1).trimmed();
    // Only one stop is removed: "Wait..." is kept as "Wait..".
    if (words.endsWith(QLatin1Char('.'))) {
        words.chop(1);
    }
    const std::lock_guard<std::mutex> lock(mutex_);
    spoken_.append(words);
}

// Returns a copy made under the lock, so that callers can walk through it while the reader thread
// appends.
QStringList ScreenReader::Spoken() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return spoken_;
}

// Finds the words anywhere in an utterance and in any case, where HearExactly wants the whole
// utterance, case included.
bool ScreenReader::Hear(const QString &words, int timeoutMs, QStringList *before)
{
    const auto within = [&words](const QString &said) {
        return said.contains(words, Qt::CaseInsensitive);
    };
    return HearWhere(within, QStringLiteral("\"%1\"").arg(words), timeoutMs, before);
}

bool ScreenReader::HearExactly(const QString &words, int timeoutMs, QStringList *before)
{
    const auto alone = [&words](const QString &said) {
        return said == words;
    };
    return HearWhere(alone, QStringLiteral("exactly \"%1\"").arg(words), timeoutMs, before);
}

bool ScreenReader::HearMatch(const QRegularExpression &pattern, int timeoutMs, QStringList *before)
{
    const auto found = [&pattern](const QString &said) {
        return pattern.match(said).hasMatch();
    };
    return HearWhere(found, QStringLiteral("/%1/").arg(pattern.pattern()), timeoutMs, before);
}

// Matches "OK button" as well as "OK push button" for the name "OK". Nothing anchors the pattern,
// so other words may come before or after.
QRegularExpression ScreenReader::Button(const QString &name)
{
    return QRegularExpression(Literally(name) + QStringLiteral(" (?:push )?button"));
}

// The word boundary keeps value 1 from matching "scroll bar 10". The value is filled in before the
// name is joined on, so a percent sign in the name is left alone.
QRegularExpression ScreenReader::ScrollBar(const QString &name, int value)
{
    return QRegularExpression(Literally(name) +
                              QStringLiteral(" (?:horizontal )?scroll bar %1\\b").arg(value));
}

// The shared search behind the Hear methods. It looks at least once, even with a timeout of 0, and
// each round starts again at heard_. With heard_ at 2 and a hit at index 3, `before` receives
// utterance 2 and heard_ becomes 4. On a timeout both stay as they were, so a later call can still
// find what was said meanwhile.
bool ScreenReader::HearWhere(const std::function<bool(const QString &)> &heard, const QString &what,
                             int timeoutMs, QStringList *before)
{
    QElapsedTimer clock;
    clock.start();
    do {
        const QStringList spoken = Spoken();
        for (qsizetype i = heard_; i < spoken.size(); ++i) {
            if (heard(spoken.at(i))) {
                if (before != nullptr) {
                    *before = spoken.mid(heard_, i - heard_);
                }
                // Moved only after `before` is cut out, which counts from the old value.
                heard_ = i + 1;
                return true;
            }
        }
        QThread::msleep(5);
    } while (clock.elapsed() < timeoutMs);
    failure_ = QStringLiteral("waited %1 ms to hear %2; Orca said: %3")
                   .arg(clock.elapsed())
                   .arg(what, SaidSinceHeard());
    return false;
}

// The utterance just before heard_: the one that matched last or, after SkipSpoken, the last one
// skipped. Empty while nothing has been consumed.
QString ScreenReader::LastHeard() const
{
    return heard_ > 0 ? Spoken().at(heard_ - 1) : QString();
}

// Consumes what has been said so far, so that the next search sees only later utterances.
void ScreenReader::SkipSpoken()
{
    heard_ = Spoken().size();
}

// Leaves heard_ where it is, so a failure message that quotes these utterances does not consume
// them.
QString ScreenReader::SaidSinceHeard() const
{
    const QStringList spoken = Spoken().mid(heard_);
    if (spoken.isEmpty()) {
        return QStringLiteral("nothing");
    }
    QStringList quoted;
    for (const QString &said : spoken) {
        quoted << QLatin1Char('"') + said + QLatin1Char('"');
    }
    return quoted.join(QStringLiteral(", "));
}
