#pragma once
// Texts that come from outside (file and path names, numbers, keys and other pieces
// quoted from a file, the system's own error texts) are cut to a bounded length before
// they go into a message, and every message is cut again before it reaches a widget, a
// window title or a printed line: laying out a label of millions of characters keeps a
// core busy for minutes while the window stays undrawn.

#include <QString>
#include <QStringView>

#include <string>
#include <string_view>

namespace orvane {

// The most characters of one piece quoted into a message (a file name, a number, a key).
inline constexpr qsizetype kQuotedTextMax = 160;
// The most characters of a reason quoted into a message (the system's or a decoder's
// error text, which may quote pieces of its own).
inline constexpr qsizetype kReasonTextMax = 480;
// The most characters of a whole message as it is shown or printed.
inline constexpr qsizetype kMessageTextMax = 800;

// `text` itself when it has at most `max` characters (code points); otherwise its start
// and its end with "…" between them, `max` characters in all. Never splits a character,
// so the result is always valid text.
QString boundedText(QStringView text, qsizetype max = kQuotedTextMax);
// The same for UTF-8 bytes (a bad sequence counts as one character per byte and is kept
// whole); `max` counts characters.
std::string boundedText(std::string_view utf8, std::size_t max = kQuotedTextMax);

// Bytes from outside (a name given on the command line) as text that shows every one of
// them: UTF-8 characters as they are, but a backslash as "\\", and a control character
// or a byte that is not part of a UTF-8 character as "\x" and two hexadecimal digits
// ("\x1b", "\x80"). A line printed with it names exactly what was given and sends the
// terminal nothing but text.
std::string escapedText(std::string_view bytes);

// The last part of a path, bounded, as a message quotes a file.
QString shownFileName(const QString& path);

} // namespace orvane
