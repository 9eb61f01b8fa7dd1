#ifndef MURUTEKA_WINDOW_FRONTLINEACCESSIBLE_H
#define MURUTEKA_WINDOW_FRONTLINEACCESSIBLE_H

#include <QAccessibleValueInterface>
#include <QAccessibleWidget>

class FrontLineView;

// What a screen reader reads of the bar: a progress bar named 前線, whose value is the front
// line from 0 (the second player's end) to 640 (the first player's), and whose description
// says who is ahead.
class FrontLineAccessible : public QAccessibleWidget, public QAccessibleValueInterface
{
public:
    explicit FrontLineAccessible(FrontLineView *view);

    QString text(QAccessible::Text type) const override;
    void *interface_cast(QAccessible::InterfaceType type) override;

    QVariant currentValue() const override;
    // The value follows the match alone.
    void setCurrentValue(const QVariant &value) override;
    QVariant maximumValue() const override;
    QVariant minimumValue() const override;
    QVariant minimumStepSize() const override;

    // The factory the toolkit asks for an object's interface: one for the bar, none else.
    static QAccessibleInterface *Create(const QString &key, QObject *object);

private:
    const FrontLineView *View() const;
};

#endif
