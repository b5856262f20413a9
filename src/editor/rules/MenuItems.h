#pragma once
// A menu as data: what its items say, which are enabled or checked, their shortcuts and
// what they do. Every menu of the program is described this way, by pure builders that
// read the model when the menu opens, and filled into a QMenu by the one filler,
// fillMenu (MenuBuilder.h); tests read and trigger the data without opening a menu.
// Texts are as written: the filler keeps every "&" an "&".

#include <QKeySequence>
#include <QString>

#include <functional>
#include <vector>

namespace orvane {

struct MenuItem {
    enum class Kind {
        action,    // a button
        separator, // a divider
        section,   // a heading over the items that follow (a group of a menu)
        submenu,   // `children` under `text`
        note       // a text that does nothing
    };
    Kind kind = Kind::action;
    QString text;
    bool enabled = true;
    bool checked = false;     // shown with a checkmark
    bool destructive = false; // removes something ("Delete Keyframe")
    QKeySequence shortcut;
    // The shortcut is only shown, in the menu's shortcut column: the key is handled by the
    // application-wide key rules, and the item takes it nowhere.
    bool shortcutShownOnly = false;
    std::function<void()> action;
    std::vector<MenuItem> children;

    static MenuItem button(QString text, std::function<void()> action, bool enabled = true, bool checked = false) {
        MenuItem m;
        m.text = std::move(text);
        m.action = std::move(action);
        m.enabled = enabled;
        m.checked = checked;
        return m;
    }
    static MenuItem divider() {
        MenuItem m;
        m.kind = Kind::separator;
        return m;
    }
    static MenuItem heading(QString text) {
        MenuItem m;
        m.kind = Kind::section;
        m.text = std::move(text);
        return m;
    }
    static MenuItem sub(QString text, std::vector<MenuItem> children, bool enabled = true) {
        MenuItem m;
        m.kind = Kind::submenu;
        m.text = std::move(text);
        m.children = std::move(children);
        m.enabled = enabled;
        return m;
    }
    static MenuItem noteText(QString text, bool checked = false) {
        MenuItem m;
        m.kind = Kind::note;
        m.text = std::move(text);
        m.enabled = false;
        m.checked = checked;
        return m;
    }
    MenuItem& withShortcut(QKeySequence keys) {
        shortcut = std::move(keys);
        return *this;
    }
    MenuItem& withKeyHint(QKeySequence keys) {
        shortcut = std::move(keys);
        shortcutShownOnly = true;
        return *this;
    }
    MenuItem& asDestructive() {
        destructive = true;
        return *this;
    }
};

using MenuItems = std::vector<MenuItem>;

// The first item (depth first, submenus included) with this text; null when none.
const MenuItem* findMenuItem(const MenuItems& items, const QString& text);

} // namespace orvane
