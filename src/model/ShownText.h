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
// The most characters of a name that a view lays out on one line (a row, a card's title,
// a label): more than the widest of them holds even at the narrowest letters, so a
// name cut to it and then elided to its room looks as if the whole had been, while a name
// megabytes long is never shaped whole.
inline constexpr qsizetype kShownNameMax = 480;
// The most characters of a name put into a field the user edits: every name as anyone
// types it stays whole, and editing a longer one (only a file can hold one) replaces it
// with what the field shows.
inline constexpr qsizetype kEditedNameMax = 4096;

// `text` itself when it has at most `max` characters (code points); otherwise its start
// and its end with "…" between them, `max` characters in all. Never splits a character,
// so the result is always valid text. Its cost depends on `max`, not on the text's length.
QString boundedText(QStringView text, qsizetype max = kQuotedTextMax);
// `text` itself when it has at most `max` code units; otherwise its start and "…", at most
// `max` code units in all (so at most `max` characters), never splitting a character: a
// name as a line shows it, cut at its own end. Its cost depends on `max` alone.
QString boundedStart(QStringView text, qsizetype max = kShownNameMax);
// The same for UTF-8 bytes (a bad sequence counts as one character per byte and is kept
// whole); `max` counts characters.
std::string boundedText(std::string_view utf8, std::size_t max = kQuotedTextMax);

// The last part of a path, bounded, as a message quotes a file.
QString shownFileName(const QString& path);

} // namespace orvane
