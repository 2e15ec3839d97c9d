#include "FontSubstitutes.h"

#include <QFont>
#include <QString>
#include <QStringList>

void installFontSubstitutes()
{
    QFont::insertSubstitution(QStringLiteral("小米兰亭"), QStringLiteral("Noto Sans CJK SC"));
    // A Ming face with 宋体's tight line spacing: at 8 pt the usage text then fits its label,
    // which Noto Serif CJK's taller lines overflow. Noto Serif CJK stays as the fallback.
    QFont::insertSubstitutions(QStringLiteral("宋体"),
                               {QStringLiteral("AR PL UMing CN"), QStringLiteral("Noto Serif CJK SC")});
}
