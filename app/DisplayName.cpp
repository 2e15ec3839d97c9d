#include "DisplayName.h"

#include <QChar>
#include <QTextBoundaryFinder>

namespace {

// Characters, counted in UTF-16 code units, before a name or a message is cut.
constexpr int shownLength = 40;
constexpr int toolTipLength = 400;
constexpr int messageLength = 200;
// Combining marks kept on one character; real scripts stack fewer.
constexpr int marksPerCharacter = 4;
const QString ellipsis = QStringLiteral("…");

bool isMark(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing: return true;
    default: return false;
    }
}

bool isInvisible(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph: return true;
    default: break;
    }
    // Hangul fillers: letters by category, blank when drawn, used to fake empty names.
    return c == 0x115F || c == 0x1160 || c == 0x3164 || c == 0xFFA0;
}

// The name without invisible characters and surplus marks. Stops once it holds more than
// `limit` code units: nothing after that is ever shown.
QString cleaned(const QString& name, int limit)
{
    QString kept;
    int marks = 0;
    for (int i = 0; i < name.size() && kept.size() <= limit; ++i) {
        char32_t c = name[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(name[i], name[i + 1]);
            ++i;
        }
        if (isInvisible(c))
            continue;
        marks = isMark(c) ? marks + 1 : 0;
        if (marks > marksPerCharacter)
            continue;
        kept += QString::fromUcs4(&c, 1);
    }
    return kept;
}

// `text` if it has at most `limit` code units, else its start up to a character boundary and "…".
QString cut(const QString& text, int limit)
{
    if (text.size() <= limit)
        return text;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    // The boundary found lies before this position, so that with the ellipsis `limit` is kept.
    graphemes.setPosition(limit - ellipsis.size() + 1);
    return text.left(graphemes.toPreviousBoundary()) + ellipsis;
}

}  // namespace

DisplayName displayName(const std::string& utf8)
{
    const QString name = cleaned(QString::fromStdString(utf8), toolTipLength);
    return {cut(name, shownLength), cut(name, toolTipLength)};
}

QString displayMessage(const std::string& utf8)
{
    return cut(cleaned(QString::fromStdString(utf8), messageLength), messageLength);
}
