#include "HiddenTextInputMethod.h"

#include <QEvent>
#include <QInputMethodQueryEvent>
#include <QLineEdit>
#include <QObject>
#include <QString>
#include <QVariant>

namespace {

// The queries answered with the field's text, and those answered with a place in it.
const Qt::InputMethodQuery textQueries[] = {Qt::ImSurroundingText, Qt::ImCurrentSelection, Qt::ImTextBeforeCursor,
                                            Qt::ImTextAfterCursor};
const Qt::InputMethodQuery placeQueries[] = {Qt::ImCursorPosition, Qt::ImAnchorPosition, Qt::ImAbsolutePosition};

// Takes the field's input-method queries. A filter cannot amend an answer given after it, so it
// has the field answer first (QWidget's event handler is protected, QObject's public), then
// replaces the answers that hold the text or a place in it by those of an empty field.
class EmptyTextAnswers : public QObject {
public:
    explicit EmptyTextAnswers(QLineEdit& field) : QObject(&field), field_(field) { field_.installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != &field_ || event->type() != QEvent::InputMethodQuery)
            return false;
        auto& query = *static_cast<QInputMethodQueryEvent*>(event);
        static_cast<QObject&>(field_).event(&query);
        for (const Qt::InputMethodQuery asked : textQueries)
            if (query.queries() & asked)
                query.setValue(asked, QString());
        for (const Qt::InputMethodQuery asked : placeQueries)
            if (query.queries() & asked)
                query.setValue(asked, 0);
        return true;
    }

private:
    QLineEdit& field_;
};

}  // namespace

void keepTextFromInputMethods(QLineEdit& field)
{
    new EmptyTextAnswers(field);
}
