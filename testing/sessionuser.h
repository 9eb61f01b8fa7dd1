#ifndef MURUTEKA_TESTING_SESSIONUSER_H
#define MURUTEKA_TESTING_SESSIONUSER_H

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// The user that a compositor's session runs as, in the session's runtime folder: the test's own
// user, or under root the unprivileged "nobody", since the compositors refuse to run as root.
class SessionUser
{
public:
    // Picks the user for the session in `runtime` and hands the folder to it, private to it;
    // false with the reason in Failure(). `compositor` names what runs there, for that reason.
    bool Pick(const QString &runtime, const QString &compositor);
    QString Failure() const { return failure_; }
    // Makes a file or folder of the session's its user's.
    bool Hand(const QString &path) const;

    // What every program of the session gets: PATH, the runtime folder as HOME and
    // XDG_RUNTIME_DIR, a UTF-8 locale, and the sanitizers' settings of a sanitized build, its
    // leak suppressions where the session's user can read them.
    QProcessEnvironment Environment() const;
    // A path of `file` that the session's user can read: the file itself, or, when the session
    // runs as another user, a copy in the runtime folder, since the build tree may lie where
    // that user cannot look.
    QString Reachable(const QString &file) const;
    // Sets the process up to run `program` as the session's user, in the runtime folder.
    void Prepare(QProcess &process, const QString &program, const QStringList &arguments,
                 const QProcessEnvironment &environment) const;
    // Runs a program to its end and returns its output; empty on failure.
    QByteArray Run(const QString &program, const QStringList &arguments,
                   const QProcessEnvironment &environment) const;

private:
    QString runtime_;
    QString failure_;
    bool dropPrivileges_ = false;
    unsigned int uid_ = 0;
    unsigned int gid_ = 0;
};

#endif
