#pragma once

// KeePassXC itself as the keyring, on the test's own virtual display and session bus
// (support/browser/keepassxc-session.sh): its Secret Service on, with its defaults of searching
// only after the database is unlocked and of having the user confirm each program's access. Its
// database, made from a KeePass XML file, holds the browsers' entries, each with the "application"
// attribute by which a browser finds it; the database's root group is what the Secret Service
// shows. Each KeePassXC is a process of its own, with a folder of its own, ended when it goes.
//
// Its dialogs are found by their titles with xdotool and answered with their own keys: Return
// presses the default button ("Allow Selected" in the access dialog), Escape closes the dialog,
// which KeePassXC takes as a refusal. The virtual display has no window manager: xdotool gives the
// dialog the keyboard's focus itself. No coordinates, tab order or label of a button is relied on.

#include "BrowserStores.h"

#include <QProcess>
#include <QString>

#include <chrono>
#include <string>
#include <vector>

class KeePassXC {
public:
    struct Entry {
        std::string title;
        std::string application;
        std::string password;
    };

    // Why KeePassXC cannot run here (no display, not installed), or nothing.
    static std::string missing();

    // A database holding `entries`, its password `password`, and KeePassXC started with it:
    // unlocked, or locked as when KeePassXC starts with the desktop and the user has not yet
    // typed the password. running() tells whether its Secret Service came up.
    KeePassXC(const std::vector<Entry>& entries, bool unlocked);
    ~KeePassXC();
    KeePassXC(const KeePassXC&) = delete;
    KeePassXC& operator=(const KeePassXC&) = delete;

    bool running() const { return running_; }
    // What it printed so far.
    std::string output();
    // The database's collection, as its Locked property reads.
    bool locked() const;

    // Whether a visible window's title contains `title`, within `wait`.
    static bool showsWindow(const QString& title, std::chrono::milliseconds wait = std::chrono::milliseconds(0));
    // Presses `key` ("Return", "Escape") in the visible window whose title contains `title`.
    static bool pressIn(const QString& title, const QString& key);

private:
    void writeDatabase(const std::vector<Entry>& entries) const;
    QProcessEnvironment environment() const;
    bool serviceUp() const;

    browserstores::TestFolder folder_;
    QProcess process_;
    bool running_ = false;
};
