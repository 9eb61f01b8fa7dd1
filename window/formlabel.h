#ifndef MURUTEKA_WINDOW_FORMLABEL_H
#define MURUTEKA_WINDOW_FORMLABEL_H

#include <QFont>
#include <QHash>
#include <QLabel>
#include <QString>
#include <QStringList>

// A label that wraps its text at spaces only, never inside a run of Japanese, and keeps the
// text at the top of its box: the key legends break into exactly one line per key, and the
// shouts shrink towards the top edge as they do in the game's layout.
class FormLabel : public QLabel
{
public:
    FormLabel(const QString &text, Qt::Alignment alignment, QWidget *parent);

    // The lines the text is drawn in at the label's current font and width.
    QStringList WrappedLines() const;

    // Replaces the text, repainting only the lines that the old or the new text covers.
    void ShowText(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The lines of `text` at the current font and width. Measuring is the costly part of a
    // label, so the lines of the last text asked for, and where each starts across the label,
    // are kept until the text, the font, the width or the alignment changes.
    const QStringList &LinesOf(const QString &text) const;
    int LinesHeight(const QString &text) const;
    // The width of one line at the current font, measured once for each text.
    int AdvanceOf(const QString &line, const QFontMetrics &metrics) const;
    // Keeps the contents rect, which QLabel repaints on a new text, to the top `height` pixels.
    void FitContentsTo(int height);

    mutable QString wrappedText_;
    mutable QFont wrappedFont_;
    mutable int wrappedWidth_ = -1;
    mutable Qt::Alignment wrappedAlignment_;
    mutable QStringList wrapped_;
    mutable QList<int> wrappedLefts_;
    mutable QFont advancesFont_;
    mutable QHash<QString, int> advances_;
};

// Greedy breaking at spaces: a line takes as many words as fit in `width`; the spaces at a
// break are dropped, those inside a line kept. A word wider than the line stands alone.
QStringList WrapAtSpaces(const QString &text, const QFontMetrics &metrics, int width);

#endif
