#include "HiddenTextAccessibility.h"

#include <QAccessible>
#include <QLineEdit>
#include <QString>
#include <QStyle>
#include <QVariant>

#include <memory>

namespace {

// What the filter passes events on to; none: the platform's bridge.
QAccessible::UpdateHandler passOnTo = nullptr;

void filterEvent(QAccessibleEvent* event);

// updateAccessibility hands an event to the platform's bridge only while no handler is installed,
// so the filter steps aside for the time of one event.
class FilterSteppedAside {
public:
    FilterSteppedAside() { QAccessible::installUpdateHandler(nullptr); }
    ~FilterSteppedAside() { QAccessible::installUpdateHandler(&filterEvent); }
    FilterSteppedAside(const FilterSteppedAside&) = delete;
    FilterSteppedAside& operator=(const FilterSteppedAside&) = delete;
};

const QLineEdit* fieldHidingItsText(QObject* object)
{
    const auto* field = qobject_cast<const QLineEdit*>(object);
    return field && field->echoMode() != QLineEdit::Normal ? field : nullptr;
}

// As many bullets as the field shows for `text`: one per character, none when it shows nothing.
QString bullets(const QLineEdit& field, const QString& text)
{
    if (field.echoMode() == QLineEdit::NoEcho)
        return QString();
    const QChar bullet(field.style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, &field));
    return QString(text.size(), bullet);
}

// The event with the field's text in bullets; none for an event that carries no text of it.
std::unique_ptr<QAccessibleEvent> masked(QAccessibleEvent& event, const QLineEdit& field)
{
    QObject* object = event.object();
    if (const auto* inserted = dynamic_cast<const QAccessibleTextInsertEvent*>(&event))
        return std::make_unique<QAccessibleTextInsertEvent>(object, inserted->changePosition(),
                                                            bullets(field, inserted->textInserted()));
    if (const auto* removed = dynamic_cast<const QAccessibleTextRemoveEvent*>(&event))
        return std::make_unique<QAccessibleTextRemoveEvent>(object, removed->changePosition(),
                                                            bullets(field, removed->textRemoved()));
    if (const auto* updated = dynamic_cast<const QAccessibleTextUpdateEvent*>(&event))
        return std::make_unique<QAccessibleTextUpdateEvent>(object, updated->changePosition(),
                                                            bullets(field, updated->textRemoved()),
                                                            bullets(field, updated->textInserted()));
    if (const auto* changed = dynamic_cast<const QAccessibleValueChangeEvent*>(&event))
        return std::make_unique<QAccessibleValueChangeEvent>(object, bullets(field, changed->value().toString()));
    return nullptr;
}

void passOn(QAccessibleEvent* event)
{
    if (passOnTo) {
        passOnTo(event);
        return;
    }
    // Qt applies a table-model change to its own cache before any handler sees the event; handed
    // back to updateAccessibility it would be applied twice. The AT-SPI bridge ignores it anyway.
    if (event->type() == QAccessible::TableModelChanged)
        return;
    const FilterSteppedAside aside;
    QAccessible::updateAccessibility(event);
}

void filterEvent(QAccessibleEvent* event)
{
    std::unique_ptr<QAccessibleEvent> replacement;
    if (const QLineEdit* field = fieldHidingItsText(event->object()))
        replacement = masked(*event, *field);
    passOn(replacement ? replacement.get() : event);
}

}  // namespace

void keepHiddenTextFromAssistiveTechnology()
{
    const QAccessible::UpdateHandler before = QAccessible::installUpdateHandler(&filterEvent);
    if (before != &filterEvent)
        passOnTo = before;
}
