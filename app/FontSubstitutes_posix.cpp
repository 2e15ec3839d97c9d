#include "FontSubstitutes.h"

#include <QFont>
#include <QString>
#include <QStringList>

void installFontSubstitutes()
{
    // Latin from a narrow face, so "cookie:" fits its 41-pixel label at desktop sizes (Noto Sans
    // CJK's Latin is too wide for it); Chinese from Noto Sans CJK SC, the next in the list.
    QFont::insertSubstitutions(QStringLiteral("小米兰亭"),
                               {QStringLiteral("Liberation Sans Narrow"), QStringLiteral("Noto Sans CJK SC")});
    // A Ming face with 宋体's tight line spacing: at 8 pt the usage text then fits its label,
    // which Noto Serif CJK's taller lines overflow. Noto Serif CJK stays as the fallback.
    QFont::insertSubstitutions(QStringLiteral("宋体"),
                               {QStringLiteral("AR PL UMing CN"), QStringLiteral("Noto Serif CJK SC")});
}
