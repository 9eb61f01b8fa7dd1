#ifndef MURUTEKA_TESTING_SANITIZERREPORTS_H
#define MURUTEKA_TESTING_SANITIZERREPORTS_H

#include <QString>
#include <QStringList>

// The lines of a program's error output that the sanitizers wrote, empty when there are none.
inline QString SanitizerReportsIn(const QString &errors)
{
    QStringList reports;
    for (const QString &line : errors.split(QLatin1Char('\n'))) {
        if (line.contains(QLatin1String("Sanitizer")) ||
            line.contains(QLatin1String("runtime error:"))) {
            reports.append(line);
        }
    }
    return reports.join(QLatin1Char('\n'));
}

#endif
