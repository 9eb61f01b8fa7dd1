#ifndef MURUTEKA_WINDOW_FORMBUTTON_H
#define MURUTEKA_WINDOW_FORMBUTTON_H

#include <QBasicTimer>
#include <QString>
#include <QWidget>

class QStyleOptionButton;

// A push button of the form, drawn by the style as one: a click, Space (on release) or Enter
// and Return (on press, as a dialog's default button takes them) while it holds the focus
// activate it. Each phase shows at most one, so the arrow keys and Tab leave the focus where
// it is; every other key goes on to the window. Its text is fixed when it is made.
class FormButton : public QWidget
{
    Q_OBJECT

public:
    FormButton(QString text, QWidget *parent);

    QString text() const { return text_; }
    // Pressed by the mouse or by Space, and not yet let go.
    bool isDown() const { return down_; }
    // Whether Enter goes to it: while it holds the focus itself.
    bool isDefault() const { return default_; }

    // Activates the button as a click would.
    void click();
    // Shows the button down for a moment, then activates it.
    void AnimateClick();

    // What the style draws.
    void InitStyleOption(QStyleOptionButton &option) const;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    void SetDown(bool down);

    QString text_;
    bool down_ = false;
    // A mouse press began on the button and its button is still held.
    bool mousePressed_ = false;
    bool default_ = false;
    QBasicTimer animation_;
};

#endif
