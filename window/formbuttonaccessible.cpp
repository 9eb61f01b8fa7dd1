/*
 * Lets assistive tools read and press a FormButton: Create wraps the button, text and state read
 * it afresh at each query, and doAction starts its animated click, leaving other requests to
 * QAccessibleWidget.
 */
#include "window/formbuttonaccessible.h"

#include "window/formbutton.h"

FormButtonAccessible::FormButtonAccessible(FormButton *button)
    : QAccessibleWidget(button, QAccessible::Button)
{}

FormButton *FormButtonAccessible::Button() const
{
    // The cast holds because the constructor takes nothing but a FormButton.
    return static_cast<FormButton *>(widget());
}

QString FormButtonAccessible::text(QAccessible::Text type) const
{
    // An accessible name set on the widget wins over the button's own text.
    if (type == QAccessible::Name && widget()->accessibleName().isEmpty()) {
        return Button()->text();
    }
    return QAccessibleWidget::text(type);
}

QAccessible::State FormButtonAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.pressed = Button()->isDown();
    state.defaultButton = Button()->isDefault();
    return state;
}

QStringList FormButtonAccessible::actionNames() const
{
    QStringList names;
    if (widget()->isEnabled()) {
        names << pressAction();
    }
    return names + QAccessibleWidget::actionNames();
}

void FormButtonAccessible::doAction(const QString &actionName)
{
    if (actionName == pressAction() && widget()->isEnabled()) {
        // Returns at once: clicked() comes from the button's timer about 100 ms later, outside
        // this call.
        Button()->AnimateClick();
        return;
    }
    QAccessibleWidget::doAction(actionName);
}

QAccessibleInterface *FormButtonAccessible::Create(const QString & /*key*/, QObject *object)
{
    // Asked once for each class in the object's line of descent; the button answers the first.
    auto *button = qobject_cast<FormButton *>(object);
    return button != nullptr ? new FormButtonAccessible(button) : nullptr;
}
