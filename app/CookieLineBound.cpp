#include "CookieLineBound.h"

#include <QLineEdit>

CookieLineBound::CookieLineBound(QLineEdit& field) : QValidator(&field), field_(field), taken_(field.text())
{
    // One past the bound: the field cuts at its maximum before asking its validator, which must see
    // that the line is too long to refuse the edit.
    field.setMaxLength(maxLength + 1);
    field.setValidator(this);
    connect(&field, &QLineEdit::textChanged, this, &CookieLineBound::takeOrPutBack);
}

void CookieLineBound::takeOrPutBack(const QString& text)
{
    // The validator has already said so (it sees every change): this only puts the line back.
    if (text.size() > maxLength)
        field_.setText(taken_);
    else
        taken_ = text;
}

QValidator::State CookieLineBound::validate(QString& input, int& /*pos*/) const
{
    if (input.size() <= maxLength)
        return Acceptable;
    emit refused();
    return Invalid;
}
