#ifndef MURUTEKA_WINDOW_FORMBUTTONACCESSIBLE_H
#define MURUTEKA_WINDOW_FORMBUTTONACCESSIBLE_H

#include <QAccessibleWidget>

class FormButton;

// What a screen reader reads of a button: a push button named by its text, which it can press.
class FormButtonAccessible : public QAccessibleWidget
{
public:
    explicit FormButtonAccessible(FormButton *button);

    QString text(QAccessible::Text type) const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString &actionName) override;

    // The factory the toolkit asks for an object's interface: one for each button, none else.
    static QAccessibleInterface *Create(const QString &key, QObject *object);

private:
    FormButton *Button() const;
};

#endif
