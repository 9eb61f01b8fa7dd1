#include "window/formlabelaccessible.h"

#include "window/formlabel.h"

FormLabelAccessible::FormLabelAccessible(FormLabel *label)
    : QAccessibleWidget(label, QAccessible::StaticText)
{}

QString FormLabelAccessible::text(QAccessible::Text type) const
{
    if (type == QAccessible::Name) {
        return static_cast<const FormLabel *>(widget())->text();
    }
    return QAccessibleWidget::text(type);
}

QAccessibleInterface *FormLabelAccessible::Create(const QString & /*key*/, QObject *object)
{
    // Asked once for each class in the object's line of descent; the label answers the first.
    auto *label = dynamic_cast<FormLabel *>(object);
    return label != nullptr ? new FormLabelAccessible(label) : nullptr;
}
