#pragma once

#include <QObject>
#include <QPoint>

#include <functional>

class QEvent;
class QLineEdit;

// The cookie field's context menu: Qt's own entries, a separator, then "从浏览器读取 cookie"; the
// field's tool-tip says the entry is there. The menu opens on a right click, on the keyboard's menu
// key (for which the platform sends the field a context-menu event) and on Shift+F10 (which Qt on
// Linux leaves to the widget as a plain key).
class CookieFieldMenu : public QObject {
    Q_OBJECT
public:
    // Becomes the field's child and watches its events. The menu opens only when `mayOpen` says so.
    CookieFieldMenu(QLineEdit& field, std::function<bool()> mayOpen);

    // Whether the entry can be chosen in the menus opened from now on (not while a read runs).
    void setEntryEnabled(bool enabled) { entryEnabled_ = enabled; }

signals:
    // The entry was chosen.
    void readFromBrowser();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void popUp(const QPoint& globalPos);
    // Where a menu asked for from the keyboard opens: at the text cursor, as Qt places it for the menu key.
    QPoint atTextCursor() const;

    QLineEdit& field_;
    const std::function<bool()> mayOpen_;
    bool entryEnabled_ = true;
};
