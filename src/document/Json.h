#pragma once
// The general canonical JSON writer, the strict checker that words the message of a text
// that is not JSON, and what the readers of records share: identifiers, key paths and the
// errors of form.
//
// The writer is our own so that the bytes are fully determined by the value: keys in
// byte order at every depth, a fixed pretty-printed layout, doubles as their shortest
// round-trip text, no optional escapes. Equal values always give identical bytes, which
// is what change detection by byte comparison relies on. A value that JSON cannot hold
// (a non-finite number, a string that is not UTF-8) makes encoding fail instead of
// writing something unreadable.
//
// Texts are read by the pull reader (JsonReader). When it finds a fault in the text, the
// checker here (nlohmann-json's parser, keeping nothing) says what and where. A fault of
// form is one message naming the faulty key path, for example
// "layers[2].tracks.posX[0].time: expected a number, found a string".

#include "model/Enums.h"
#include "model/Geometry.h"

#include <nlohmann/json.hpp>

#include <QString>
#include <QUuid>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvane {

// Objects are std::map-backed, so members are kept in key byte order.
using JsonValue = nlohmann::json;

// ---------------------------------------------------------------------------------
// Writing

enum class JsonStyle {
    pretty,  // two-space indentation, one member or element per line, "key" : value;
             // a list of numbers on one line as [1, 2]
    compact, // no whitespace at all
};

struct JsonEncoded {
    std::string text;  // the JSON text; empty on failure
    std::string error; // why encoding failed; empty on success
    bool ok() const { return error.empty(); }
};

// Encodes `value` canonically. Fails (empty text, non-empty error naming the key path) on
// a non-finite number or a string or key that is not valid UTF-8.
JsonEncoded encodeJson(const JsonValue& value, JsonStyle style = JsonStyle::pretty);

// The shortest text that reads back as exactly `x` ("10", "0.1", "1e+21"; -0 as "0");
// none for NaN and infinities.
std::optional<std::string> jsonNumberText(double x);

// ---------------------------------------------------------------------------------
// Reading

inline constexpr std::size_t kMaxJsonBytes = std::size_t{256} << 20; // 256 MB
inline constexpr int kMaxJsonDepth = 64; // nested arrays and objects

// The empty string when `text` is one valid value (RFC 8259: no comments, no trailing
// text) within the bounds: at most `maxBytes` long, nested at most kMaxJsonDepth deep.
// Otherwise the reason, worded for the user ("not valid JSON: parse error at line 3, …").
// A byte-order mark is no part of the value, as the pull reader has it: a reader of files
// that allows one takes it off first. Nothing is built.
std::string validateJson(std::string_view text, std::size_t maxBytes = kMaxJsonBytes);
// ---------------------------------------------------------------------------------
// Identifiers

// The 36-character 8-4-4-4-12 form in upper case, without braces.
std::string uuidToText(const QUuid& id);
// Accepts exactly the 36-character form, hexadecimal digits in either case.
std::optional<QUuid> uuidFromText(std::string_view text);

// ---------------------------------------------------------------------------------
// Text

// The text of well-formed UTF-8, every character kept: a byte-order mark at its start is
// a character of the text, not a mark to drop as QString::fromUtf8 does.
QString textFromUtf8(std::string_view utf8);

// ---------------------------------------------------------------------------------
// Errors of form

// One form error of a decoded value: where (a key path such as "layers[0].name", empty
// for the top-level value) and what.
class JsonDecodeError : public std::runtime_error {
public:
    JsonDecodeError(std::string path, std::string problem);
    const std::string& path() const { return path_; }
    const std::string& problem() const { return problem_; }

private:
    std::string path_;
    std::string problem_;
};

// The text of a key path: "a.b", "a[3]", and a["x y"] for keys that are not plain names.
std::string jsonChildPath(const std::string& parent, std::string_view key);
std::string jsonIndexPath(const std::string& parent, std::size_t index);

// The problem text of a string that names no case of E: "expected one of "a", "b", found "x"".
template <class E>
std::string enumerationProblem(const std::string& found) {
    std::string expected = "expected one of";
    const auto& names = EnumNames<E>::names;
    for (std::size_t i = 0; i < names.size(); ++i) {
        expected += i == 0 ? " \"" : ", \"";
        expected += names[i];
        expected += '"';
    }
    return expected + ", found \"" + found + "\"";
}

// A whole decode: the mapped record, or the message of the first error (faults of the
// text and of form alike, the latter as "path: problem").
template <class T>
struct JsonDecoded {
    std::optional<T> value;
    std::string error;
    bool ok() const { return value.has_value(); }
};

// The message of a form error as shown to the user.
std::string jsonErrorText(const JsonDecodeError& e);

} // namespace orvane
