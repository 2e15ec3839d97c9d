#pragma once

// Qt's accessibility switched on under the offscreen platform, which has no bridge to switch it on
// (the private call is the one Qt's own tests make), with a handler standing in for the platform's
// bridge: it records every event that would reach assistive technology, with every text the event
// carries and the texts its object's interface gives at that moment.
#include <QAccessible>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <vector>

namespace windowtest {

struct RecordedEvent {
    QAccessible::Event type = QAccessible::InvalidEvent;
    QPointer<QObject> object;
    QStringList carried;  // the texts in the event itself
    QString name;         // its object's accessible name then
    QStringList texts;    // the plain texts its object's interface gave then, the name included
};

// The texts an interface gives, its whole text and its value.
inline QStringList plainTexts(QAccessibleInterface& iface)
{
    QStringList texts;
    for (const QAccessible::Text kind : {QAccessible::Name, QAccessible::Description, QAccessible::Value,
                                         QAccessible::Help, QAccessible::Accelerator, QAccessible::UserText})
        texts << iface.text(kind);
    if (QAccessibleTextInterface* text = iface.textInterface())
        texts << text->text(0, text->characterCount());
    if (QAccessibleValueInterface* value = iface.valueInterface())
        texts << value->currentValue().toString();
    return texts;
}

// Every text an interface gives through Qt's accessibility API: beside the plain ones, every piece
// of its text by offset and boundary, its selections, actions, table caption and summary.
inline QStringList everyText(QAccessibleInterface& iface)
{
    QStringList texts = plainTexts(iface);
    if (QAccessibleTextInterface* text = iface.textInterface()) {
        const int count = text->characterCount();
        for (int offset = 0; offset <= count; ++offset) {
            int start = 0;
            int end = 0;
            texts << text->attributes(offset, &start, &end) << text->text(offset, offset + 1);
            for (const QAccessible::TextBoundaryType boundary :
                 {QAccessible::CharBoundary, QAccessible::WordBoundary, QAccessible::SentenceBoundary,
                  QAccessible::ParagraphBoundary, QAccessible::LineBoundary, QAccessible::NoBoundary}) {
                texts << text->textAtOffset(offset, boundary, &start, &end)
                      << text->textBeforeOffset(offset, boundary, &start, &end)
                      << text->textAfterOffset(offset, boundary, &start, &end);
            }
        }
        for (int i = 0; i < text->selectionCount(); ++i) {
            int start = 0;
            int end = 0;
            text->selection(i, &start, &end);
            texts << text->text(start, end);
        }
    }
    if (QAccessibleActionInterface* actions = iface.actionInterface()) {
        for (const QString& action : actions->actionNames())
            texts << action << actions->localizedActionDescription(action);
    }
    if (QAccessibleTableInterface* table = iface.tableInterface()) {
        if (QAccessibleInterface* caption = table->caption())
            texts << caption->text(QAccessible::Name);
        if (QAccessibleInterface* summary = table->summary())
            texts << summary->text(QAccessible::Name);
    }
    return texts;
}

// Every text of every interface in the tree under `root`.
inline QStringList everyTextUnder(QAccessibleInterface& root)
{
    QStringList texts = everyText(root);
    for (int i = 0; i < root.childCount(); ++i)
        if (QAccessibleInterface* child = root.child(i))
            texts << everyTextUnder(*child);
    return texts;
}

inline QStringList carriedBy(QAccessibleEvent& event)
{
    if (const auto* e = dynamic_cast<const QAccessibleTextInsertEvent*>(&event))
        return {e->textInserted()};
    if (const auto* e = dynamic_cast<const QAccessibleTextRemoveEvent*>(&event))
        return {e->textRemoved()};
    if (const auto* e = dynamic_cast<const QAccessibleTextUpdateEvent*>(&event))
        return {e->textRemoved(), e->textInserted()};
    if (const auto* e = dynamic_cast<const QAccessibleValueChangeEvent*>(&event))
        return {e->value().toString()};
    return {};
}

class AccessibilityRecorder {
public:
    AccessibilityRecorder()
    {
        recorder() = this;
        QAccessible::installUpdateHandler(&record);
        platform()->setActive(true);
    }

    ~AccessibilityRecorder() { stop(); }

    // Before the recorded widgets go: no interface is read while its widget is being destroyed.
    void stop()
    {
        if (recorder() != this)
            return;
        platform()->setActive(false);
        QAccessible::installUpdateHandler(nullptr);
        recorder() = nullptr;
    }

    AccessibilityRecorder(const AccessibilityRecorder&) = delete;
    AccessibilityRecorder& operator=(const AccessibilityRecorder&) = delete;

    std::vector<RecordedEvent> events;

    std::vector<RecordedEvent> eventsOf(const QObject* object, QAccessible::Event type) const
    {
        std::vector<RecordedEvent> found;
        for (const RecordedEvent& event : events)
            if (event.object == object && event.type == type)
                found.push_back(event);
        return found;
    }

private:
    static QPlatformAccessibility* platform() { return QGuiApplicationPrivate::platformIntegration()->accessibility(); }

    static AccessibilityRecorder*& recorder()
    {
        static AccessibilityRecorder* current = nullptr;
        return current;
    }

    static void record(QAccessibleEvent* event)
    {
        if (!recorder())
            return;
        RecordedEvent recorded{event->type(), event->object(), carriedBy(*event), {}, {}};
        if (QAccessibleInterface* iface = event->accessibleInterface()) {
            recorded.name = iface->text(QAccessible::Name);
            recorded.texts = plainTexts(*iface);
        }
        recorder()->events.push_back(recorded);
    }
};

}  // namespace windowtest
