#include "CookieLineBound.h"

#include <QLineEdit>

CookieLineBound::CookieLineBound(QLineEdit& field) : QValidator(&field)
{
    // One past the bound: the field cuts at its maximum before asking its validator, which must see
    // that the line is too long to refuse the edit.
    field.setMaxLength(maxLength + 1);
    field.setValidator(this);
}

QValidator::State CookieLineBound::validate(QString& input, int& /*pos*/) const
{
    if (input.size() <= maxLength)
        return Acceptable;
    emit refused();
    return Invalid;
}
