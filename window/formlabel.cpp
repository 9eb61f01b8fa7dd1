#include "window/formlabel.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

FormLabel::FormLabel(const QString &text, Qt::Alignment alignment, QWidget *parent) : QLabel(parent)
{
    // Plain before the text comes: no label ever looks into its text for markup.
    setTextFormat(Qt::PlainText);
    setAlignment(alignment | Qt::AlignTop);
    setWordWrap(true);
    setText(text);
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
    FitContentsTo(std::max(LinesHeight(this->text()), LinesHeight(text)));
    setText(text);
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

void FormLabel::FitContentsTo(int height)
{
    const int below = std::max(0, this->height() - height);
    if (contentsMargins().bottom() != below) {
        setContentsMargins(0, 0, 0, below);
    }
}

void FormLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        FitContentsTo(LinesHeight(text()));
    }
}

void FormLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    FitContentsTo(LinesHeight(text()));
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
    QStringList lines;
    const qsizetype length = text.size();
    qsizetype start = 0;
    while (start < length) {
        // Extend the line word by word while it still fits.
        qsizetype end = text.indexOf(QLatin1Char(' '), start);
        if (end < 0) {
            end = length;
        }
        for (;;) {
            qsizetype next = end;
            while (next < length && text.at(next) == QLatin1Char(' ')) {
                ++next;
            }
            if (next >= length) {
                break;
            }
            qsizetype nextEnd = text.indexOf(QLatin1Char(' '), next);
            if (nextEnd < 0) {
                nextEnd = length;
            }
            if (metrics.horizontalAdvance(text.mid(start, nextEnd - start)) > width) {
                break;
            }
            end = nextEnd;
        }
        lines.append(text.mid(start, end - start));
        start = end;
        while (start < length && text.at(start) == QLatin1Char(' ')) {
            ++start;
        }
    }
    return lines;
}
