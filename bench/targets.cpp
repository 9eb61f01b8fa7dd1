/*
 * Lists the benchmark's bounds as plain data: each entry holds a key, a label, the figures it
 * reads, a kind of bound and a limit. Nothing is measured or compared here. Three lambdas fill in
 * the source table, so an entry gives just the figure's key and, where needed, its columns. These
 * keys are bare strings that have to match the ones the tables are built with; the compiler cannot
 * notice a mismatch.
 */
#include "targets.h"

std::vector<Target> Targets()
{
    using enum Target::Bound;
    const auto levels = [](const char *figure, const QStringList &columns = {}) {
        return Target::Source{QStringLiteral("levels"), QLatin1String(figure), columns};
    };
    const auto programs = [](const char *figure, const QStringList &columns = {}) {
        return Target::Source{QStringLiteral("programs"), QLatin1String(figure), columns};
    };
    // The columns have no default here, because a row of this table mixes milliseconds with a
    // ratio and a share.
    const auto windows = [](const char *figure, const QStringList &columns) {
        return Target::Source{QStringLiteral("windows"), QLatin1String(figure), columns};
    };
    const QStringList toTextFloor{QStringLiteral("game_to_text_floor")};
    // This column is Wine ÷ Linux - 1, so the limit of 0.05 means 5 %: 1050 ms against 1000 ms
    // gives just 0.05.
    const QStringList offLinux{QStringLiteral("wine_off_linux")};
    // Any window that shows Japanese pays for the font database and the font: the game is held
    // to the bare window that draws one line in its font.
    return {
        {QStringLiteral("mean_step_off_ideal"),
         QStringLiteral("mean step off its ideal, worst level"),
         {levels("mean_step_off_ideal")},
         AtMost,
         0.02},
        {QStringLiteral("late_steps"),
         QStringLiteral("late steps, worst level"),
         {levels("late")},
         Under,
         0.001},
        {QStringLiteral("step_cost_p99"),
         QStringLiteral("99th percentile step cost over every level"),
         {levels("p99_step_cost", {QStringLiteral("all")})},
         Under,
         300},
        {QStringLiteral("finish_off_ideal"),
         QStringLiteral("finish off its ideal, worst level"),
         {levels("finish_off_ideal")},
         AtMost,
         0.02},
        {QStringLiteral("startup_to_text_floor"),
         QStringLiteral("start-up ÷ the text floor's"),
         {programs("startup", toTextFloor)},
         AtMost,
         1.05},
        {QStringLiteral("peak_rss_to_text_floor"),
         QStringLiteral("peak memory ÷ the text floor's"),
         {programs("peak_rss", toTextFloor)},
         AtMost,
         1.02},
        {QStringLiteral("idle_cpu"),
         QStringLiteral("CPU paused or awaiting the rematch, of a core"),
         {programs("cpu_paused"), programs("cpu_awaiting_rematch")},
         Under,
         0.01},
        // The Windows program keeps the Linux game's pace, either way.
        {QStringLiteral("wine_key_to_rematch_off_linux"),
         QStringLiteral("key → rematch button under Wine off Linux's, worse level"),
         {windows("key_to_rematch_0", offLinux), windows("key_to_rematch_4", offLinux)},
         AtMost,
         0.05},
    };
}
