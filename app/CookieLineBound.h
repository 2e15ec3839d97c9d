#pragma once

#include <QObject>
#include <QString>
#include <QValidator>

class QLineEdit;

// The cookie field's bound. QLineEdit cuts whatever goes in at its maximum length without a word,
// and a cut cookie line is a wrong one. Bounded, the field takes a line up to maxLength whole and
// takes back, whole, any edit that would make it longer (a paste, a key, a drop, an input method's
// text, an insertion by the program), which leaves the field as it was: text, cursor and undo. An
// edit that sets the whole text (an assistive technology's, through QLineEdit::setText) bypasses
// the validator's verdict: the line it leaves past the bound is put back to the last one taken.
class CookieLineBound : public QValidator {
    Q_OBJECT
public:
    // As long as a Cookie header may be in practice. Browsers keep up to about 180 cookies of 4 KB
    // for a site, but a service stops working long before its cookies reach that: the servers in
    // front of it refuse a header line past 8 KiB (nginx's and Apache's default), 16 KiB (IIS's
    // default) or at most 64 KiB (IIS's largest setting). A line longer than this is no cookie a
    // service takes, but a paste of something else.
    static constexpr int maxLength = 65536;

    // Bounds `field`, whose child it becomes; set no other validator on it.
    explicit CookieLineBound(QLineEdit& field);

    State validate(QString& input, int& pos) const override;

private:
    // After each change of the text: remembers a line within the bound, puts one past it back.
    void takeOrPutBack(const QString& text);

    QLineEdit& field_;
    QString taken_;  // the field's last line within the bound

signals:
    // An edit would have made the line longer than maxLength; the field is as it was before it.
    // Emitted while the field handles the edit: connect it queued to say so.
    void refused() const;
};
