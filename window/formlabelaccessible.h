#ifndef MURUTEKA_WINDOW_FORMLABELACCESSIBLE_H
#define MURUTEKA_WINDOW_FORMLABELACCESSIBLE_H

#include <QAccessibleWidget>

class FormLabel;

// What a screen reader reads of a label: static text named by the label's text.
class FormLabelAccessible : public QAccessibleWidget
{
public:
    explicit FormLabelAccessible(FormLabel *label);

    QString text(QAccessible::Text type) const override;

    // The factory the toolkit asks for an object's interface: one for each label, none else.
    static QAccessibleInterface *Create(const QString &key, QObject *object);
};

#endif
