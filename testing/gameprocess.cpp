#include "gameprocess.h"

#include <QFile>

void ApplySettings(QProcessEnvironment &env, const QStringList &settings)
{
    for (const QString &setting : settings) {
        if (setting.startsWith(QLatin1Char('-'))) {
            env.remove(setting.mid(1));
            continue;
        }
        const qsizetype equals = setting.indexOf(QLatin1Char('='));
        env.insert(setting.left(equals), setting.mid(equals + 1));
    }
}

GameProcess::~GameProcess()
{
    if (IsRunning()) {
        process_.kill();
        process_.waitForFinished();
    }
}

bool GameProcess::Launch()
{
    if (!errors_.open()) {
        return false;
    }
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.setStandardErrorFile(errors_.fileName());
    process_.start();
    return process_.waitForStarted();
}

bool GameProcess::EndsCleanly(int timeoutMs)
{
    if (IsRunning() && !process_.waitForFinished(timeoutMs)) {
        return false;
    }
    return process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
}

QString GameProcess::Ending() const
{
    if (IsRunning()) {
        return QStringLiteral("still running");
    }
    if (process_.exitStatus() == QProcess::CrashExit) {
        return QStringLiteral("crashed");
    }
    // The shell's way of telling a signal: a status of 128 and more.
    return QStringLiteral("status %1").arg(process_.exitCode());
}

QString GameProcess::Errors() const
{
    QFile file(errors_.fileName());
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
}

long GameProcess::ResidentKiB() const
{
    QFile status(QStringLiteral("/proc/%1/status").arg(Pid()));
    if (Pid() <= 0 || !status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').value(0).toLong();
        }
    }
    return -1;
}
