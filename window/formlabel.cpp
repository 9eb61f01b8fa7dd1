#include "window/formlabel.h"

#include "window/formlabelaccessible.h"

#include "form/textwrap.h"

#include <QAccessible>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <utility>

FormLabel::FormLabel(QString text, Qt::Alignment alignment, QWidget *parent)
    : QWidget(parent), text_(std::move(text)), alignment_(alignment | Qt::AlignTop)
{
    // A screen reader reads a label through an interface of its own, made when it first asks.
    QAccessible::installFactory(&FormLabelAccessible::Create);
}

QStringList FormLabel::WrappedLines() const
{
    return LinesOf(text());
}

const QStringList &FormLabel::LinesOf(const QString &text) const
{
    if (wrappedWidth_ != width() || wrappedText_ != text || wrappedFont_ != font() ||
        wrappedAlignment_ != alignment()) {
        const QFontMetrics metrics = fontMetrics();
        wrapped_ = WrapAtSpaces(text, metrics, width());
        wrappedLefts_.clear();
        // A line is measured again only where it does not start at the left edge.
        const Qt::Alignment horizontal = alignment() & Qt::AlignHorizontal_Mask;
        const bool left = horizontal == Qt::AlignLeft;
        for (const QString &line : std::as_const(wrapped_)) {
            const int room = left ? 0 : width() - AdvanceOf(line, metrics);
            wrappedLefts_.append(horizontal == Qt::AlignHCenter ? room / 2 : room);
        }
        wrappedText_ = text;
        wrappedFont_ = font();
        wrappedWidth_ = width();
        wrappedAlignment_ = alignment();
    }
    return wrapped_;
}

int FormLabel::AdvanceOf(const QString &line, const QFontMetrics &metrics) const
{
    // A hand or a shout comes back again and again in the same few texts.
    constexpr qsizetype MostKept = 64;
    if (advancesFont_ != font() || advances_.size() >= MostKept) {
        advances_.clear();
        advancesFont_ = font();
    }
    auto kept = advances_.constFind(line);
    if (kept == advances_.cend()) {
        kept = advances_.insert(line, metrics.horizontalAdvance(line));
    }
    return *kept;
}

void FormLabel::ShowText(const QString &text)
{
    // Only the lines the old or the new text covers need drawing again.
    const int covered = std::max(LinesHeight(text_), LinesHeight(text));
    text_ = text;
    if (covered > 0) {
        update(0, 0, width(), covered);
    }
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

int FormLabel::LinesHeight(const QString &text) const
{
    const qsizetype lines = LinesOf(text).size();
    if (lines == 0) {
        return 0;
    }
    const QFontMetrics metrics = fontMetrics();
    return static_cast<int>(lines - 1) * metrics.lineSpacing() + metrics.height();
}

void FormLabel::paintEvent(QPaintEvent * /*event*/)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    const QFontMetrics metrics = fontMetrics();
    // Each line is drawn at its baseline from where it starts: the lines are measured already,
    // and text laid out in a box would take them through the toolkit's layout once more.
    const QStringList &lines = LinesOf(text());
    int y = 0;
    for (qsizetype i = 0; i < lines.size() && y < height(); ++i) {
        painter.drawText(QPoint(wrappedLefts_.at(i), y + metrics.ascent()), lines.at(i));
        y += metrics.lineSpacing();
    }
}

QStringList WrapAtSpaces(const QString &text, const QFontMetrics &metrics, int width)
{
    const auto view = [](std::u16string_view line) {
        return QStringView(line.data(), static_cast<qsizetype>(line.size()));
    };
    const auto advance = [&metrics, &view](std::u16string_view line) {
        return metrics.horizontalAdvance(view(line).toString());
    };
    QStringList lines;
    const QStringView utf16(text);
    for (const std::u16string_view line :
         WrapAtSpaces(std::u16string_view(utf16.utf16(), static_cast<std::size_t>(utf16.size())),
                      advance, width)) {
        lines.append(view(line).toString());
    }
    return lines;
}
