#include "KeyRules.h"

namespace orvane::KeyRules {

namespace {

bool isBlank(QChar c) { return c == u' ' || c == u'\t'; }

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// [+-] digits [. digits] or [+-] . digits, then optionally e|E [+-] digits; nothing else.
// A comma is a decimal mark as a point is: the number fields read both.
bool isDecimalNumber(QStringView s) {
    qsizetype i = 0;
    const qsizetype n = s.size();
    if (i < n && (s[i] == u'+' || s[i] == u'-')) ++i;
    qsizetype digits = 0;
    while (i < n && isDigit(s[i])) ++i, ++digits;
    if (i < n && (s[i] == u'.' || s[i] == u',')) {
        ++i;
        while (i < n && isDigit(s[i])) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < n && (s[i] == u'e' || s[i] == u'E')) {
        ++i;
        if (i < n && (s[i] == u'+' || s[i] == u'-')) ++i;
        qsizetype exponent = 0;
        while (i < n && isDigit(s[i])) ++i, ++exponent;
        if (exponent == 0) return false;
    }
    return i == n;
}

} // namespace

bool spacePlays(const std::optional<QString>& editing) {
    if (!editing) return true;
    QStringView s(*editing);
    while (!s.isEmpty() && isBlank(s.front())) s = s.sliced(1);
    while (!s.isEmpty() && isBlank(s.back())) s.chop(1);
    if (s.isEmpty()) return false;
    return isDecimalNumber(s);
}

Decision decide(int key, Qt::KeyboardModifiers modifiers, const std::optional<QString>& typed) {
    const bool command = modifiers.testFlag(Qt::ControlModifier);
    const bool option = modifiers.testFlag(Qt::AltModifier);
    const bool control = modifiers.testFlag(Qt::MetaModifier);
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);

    if (command && !option && !control) {
        if (typed) return {}; // Ctrl+C and Ctrl+V copy and paste text in a field
        if (key == Qt::Key_C) return {Command::copyKey};
        if (key == Qt::Key_V) return {Command::pasteKeys};
        return {};
    }
    if (command || option || control) return {};

    if (key == Qt::Key_Space) {
        if (!spacePlays(typed)) return {};
        return {Command::playPause, 0, typed.has_value()};
    }
    if (typed) return {}; // arrows, Delete and letters belong to the field
    switch (key) {
    case Qt::Key_Right:
        return {Command::stepFrames, shift ? 10 : 1};
    case Qt::Key_Left:
        return {Command::stepFrames, shift ? -10 : -1};
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        return {Command::remove};
    case Qt::Key_M:
        return {Command::addMarker};
    default:
        return {};
    }
}

} // namespace orvane::KeyRules
