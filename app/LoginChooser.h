#pragma once

#include "BrowserLogins.h"

#include <QDialog>

#include <cstddef>
#include <vector>

class QPushButton;
class QTreeWidget;

// The modal chooser among several logins found in the browsers: one row per login with its
// browser, profile, the account's user id and when the profile was last used; never a cookie
// value. The first row starts selected. 确定, Enter or a double-click chooses the selected row;
// 取消, Escape or closing the dialog chooses none.
class LoginChooser : public QDialog {
    Q_OBJECT
public:
    LoginChooser(QWidget* parent, const std::vector<BrowserLogin>& logins);

    // The index in `logins` of the selected row.
    std::size_t chosen() const;

    QTreeWidget* list() const { return list_; }
    QPushButton* acceptButton() const { return accept_; }
    QPushButton* cancelButton() const { return cancel_; }

private:
    QTreeWidget* list_;
    QPushButton* accept_;
    QPushButton* cancel_;
};
