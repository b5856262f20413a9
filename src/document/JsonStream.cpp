/*
 * Reads values out of JSON text by moving one cursor, `i_`, over it, decoding strings and numbers
 * and throwing JsonDecodeError when a value has another form than the one asked for. A reader
 * expects the cursor on the first character of a value and leaves it past the value and the white
 * space behind it, so on a separator, a closing bracket or the end of the text. The list and
 * object loops in the header rely on that: they step over exactly one character between entries.
 * Many scans have no bounds check, because only text that is already known to be well-formed ends
 * its strings and containers.
 */
#include "document/JsonStream.h"

#include "model/ShownText.h"

#include <charconv>
#include <cmath>

namespace orvane {

void JsonStream::space() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\r' || s_[i_] == '\t')) ++i_;
}

// Names the value from its first character alone, so it has to run before the cursor moves. In
// valid text what is left for the default case is a minus sign or a digit.
const char* JsonStream::describe() const {
    switch (peek()) {
    case 'n': return "null";
    case 't':
    case 'f': return "a boolean";
    case '"': return "a string";
    case '[': return "a list";
    case '{': return "an object";
    default: return "a number";
    }
}

void JsonStream::expect(char open, const std::string& path, const char* problem) {
    if (peek() != open) throw JsonDecodeError(path, std::string(problem) + describe());
}

// Counting comes before stepping inside, so an oversized container is refused while the cursor is
// still on its bracket. Afterwards the cursor is on the first entry, or on the closing bracket
// when the count is 0; the caller has to step over that bracket itself.
std::size_t JsonStream::enter(char open, char close, const std::string& path, const char* problem,
                              std::size_t maxCount) {
    expect(open, path, problem);
    const std::size_t count = countAhead(close);
    if (count > maxCount)
        throw JsonDecodeError(path, "too many entries (" + std::to_string(count) + "; at most " + std::to_string(maxCount) + ")");
    next();
    return count;
}

// `at` must be the first character of a value: started on white space, the loop would end after
// that one character, the depth still being 0. For `[1,"]"]` the depth goes to 1, the quoted
// bracket is passed as part of its string, and the last bracket brings the depth back to 0, giving
// `at` + 7.
std::size_t JsonStream::skipFrom(std::size_t at) const {
    // The text is valid: a scalar ends at the next structural character, a string at its
    // unescaped closing quote, a container at its matching bracket.
    std::size_t k = at;
    int depth = 0;
    do {
        const char c = s_[k];
        if (c == '"') {
            ++k;
            while (s_[k] != '"') k += s_[k] == '\\' ? 2 : 1;
            ++k;
        } else if (c == '[' || c == '{') {
            ++depth;
            ++k;
        } else if (c == ']' || c == '}') {
            --depth;
            ++k;
        } else if (c == ',' || c == ':' || c == ' ' || c == '\n' || c == '\r' || c == '\t') {
            ++k;
        } else {
            // The size check matters for a scalar that is the whole text, with nothing behind it
            // to stop the scan. A colon need not stop it, since keys are strings.
            while (k < s_.size() && s_[k] != ',' && s_[k] != ']' && s_[k] != '}' && s_[k] != ' ' && s_[k] != '\n' &&
                   s_[k] != '\r' && s_[k] != '\t')
                ++k;
        }
    } while (depth > 0);
    return k;
}

// Works on its own index and leaves the cursor on the opening bracket. `{"a":1,"b":2}` gives 2:
// each round takes a key, its colon and its value as one entry.
std::size_t JsonStream::countAhead(char close) const {
    std::size_t k = i_ + 1;
    std::size_t count = 0;
    const auto ws = [&] {
        while (k < s_.size() && (s_[k] == ' ' || s_[k] == '\n' || s_[k] == '\r' || s_[k] == '\t')) ++k;
    };
    ws();
    if (s_[k] == close) return 0;
    for (;;) {
        k = skipFrom(k); // an element, or a key
        ws();
        // Only an object has a colon here, so the same loop serves lists, where the value just
        // skipped was the whole entry.
        if (s_[k] == ':') {
            ++k;
            ws();
            k = skipFrom(k); // the member's value
            ws();
        }
        ++count;
        if (s_[k] == close) return count;
        ++k; // ','
        ws();
    }
}

void JsonStream::skip() {
    i_ = skipFrom(i_);
    space();
}

// When the value is not null the cursor stays put, so the caller can go on to read it with another
// accessor. The first letter is enough to decide, as no other JSON value starts with n.
bool JsonStream::atNull() {
    if (peek() != 'n') return false;
    i_ += 4;
    space();
    return true;
}

namespace {
// Writes one code point as one to four bytes, six bits in each byte after the first. 0x20AC falls
// in the three-byte range and becomes E2 82 AC.
void appendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}
// Needs four hex digits at `at`. Digits sort before letters, so one comparison separates them, and
// `| 0x20` folds upper case to lower: both F and f give 15.
std::uint32_t hex4(std::string_view s, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t k = at; k < at + 4; ++k) {
        const char c = s[k];
        v = v * 16 + static_cast<std::uint32_t>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    }
    return v;
}
} // namespace

// Copies each run of plain characters in one append and stops only at a quote or a backslash.
// Object keys are read through here too, which leaves the cursor on the colon.
std::string JsonStream::rawString() {
    std::string out;
    ++i_; // opening quote
    for (;;) {
        std::size_t run = i_;
        while (s_[run] != '"' && s_[run] != '\\') ++run;
        out.append(s_.data() + i_, run - i_);
        i_ = run;
        if (s_[i_] == '"') break;
        const char e = s_[i_ + 1];
        i_ += 2;
        switch (e) {
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
            std::uint32_t cp = hex4(s_, i_);
            i_ += 4;
            // The validator accepted only paired surrogates.
            if (cp >= 0xD800 && cp <= 0xDBFF) {
                // The cursor is on the backslash of the second escape, so its digits start two
                // further on and the whole escape is six characters. D83D followed by DE00 gives
                // 0x10000 + 0xF400 + 0x200 = 0x1F600.
                const std::uint32_t low = hex4(s_, i_ + 2);
                i_ += 6;
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            }
            appendUtf8(out, cp);
            break;
        }
        default: out += e; break; // '"', '\\', '/'
        }
    }
    ++i_; // closing quote
    space();
    return out;
}

// Leaves the cursor alone, so that on false the caller can still describe the value found. `whole`
// tells how the number is written, not its value: 1e3 counts as not whole.
bool JsonStream::numberToken(std::string_view& token, bool& whole) const {
    const char c = peek();
    if (!(c == '-' || (c >= '0' && c <= '9'))) return false;
    std::size_t k = i_;
    whole = true;
    while (k < s_.size()) {
        const char d = s_[k];
        if (d == '.' || d == 'e' || d == 'E') whole = false;
        else if (!(d == '-' || d == '+' || (d >= '0' && d <= '9'))) break;
        ++k;
    }
    token = s_.substr(i_, k - i_);
    return true;
}

namespace {
// A JSON number as the tree parser holds it: a whole number that fits 64 bits (signed
// when negative, unsigned otherwise) stays whole, anything else is a double.
struct NumberValue {
    enum Kind { integer, unsignedInteger, floating } kind = floating;
    std::int64_t i = 0;
    std::uint64_t u = 0;
    double d = 0;
    double asDouble() const { return kind == integer ? static_cast<double>(i) : kind == unsignedInteger ? static_cast<double>(u) : d; }
};
// A whole number too big for 64 bits fails in from_chars and falls through to the double:
// 18446744073709551615 stays unsigned, while 18446744073709551616 becomes floating.
NumberValue parseNumber(std::string_view token, bool whole) {
    NumberValue v;
    const char* b = token.data();
    const char* e = b + token.size();
    if (whole) {
        if (token.front() == '-') {
            if (std::from_chars(b, e, v.i).ec == std::errc()) {
                v.kind = NumberValue::integer;
                return v;
            }
        } else if (std::from_chars(b, e, v.u).ec == std::errc()) {
            v.kind = NumberValue::unsignedInteger;
            return v;
        }
    }
    std::from_chars(b, e, v.d); // the validator refused numbers a double cannot hold
    return v;
}
} // namespace

double JsonStream::number(const std::string& path) {
    std::string_view token;
    bool whole = false;
    if (!numberToken(token, whole)) throw JsonDecodeError(path, std::string("expected a number, found ") + describe());
    i_ += token.size();
    space();
    return parseNumber(token, whole).asDouble();
}

// Accepts a number by its value, not its spelling: 1e3 arrives as a double and returns 1000, while
// 1.5 is refused as a fraction.
std::int64_t JsonStream::integer(const std::string& path) {
    std::string_view token;
    bool whole = false;
    if (!numberToken(token, whole))
        throw JsonDecodeError(path, std::string("expected a whole number, found ") + describe());
    i_ += token.size();
    space();
    const NumberValue v = parseNumber(token, whole);
    switch (v.kind) {
    case NumberValue::integer: return v.i;
    case NumberValue::unsignedInteger:
        // Without this check, values from 9223372036854775808 up would turn negative in the cast.
        if (v.u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            throw JsonDecodeError(path, "whole number out of range");
        return static_cast<std::int64_t>(v.u);
    case NumberValue::floating: break;
    }
    if (v.d != std::trunc(v.d)) throw JsonDecodeError(path, "expected a whole number, found a fraction");
    // The upper bound is exclusive because 2^63 is itself a double but does not fit the result,
    // whereas -2^63 does. Whole numbers too long for 64 bits are refused here as well.
    if (!(v.d >= -9223372036854775808.0 && v.d < 9223372036854775808.0))
        throw JsonDecodeError(path, "whole number out of range");
    return static_cast<std::int64_t>(v.d);
}

bool JsonStream::boolean(const std::string& path) {
    if (peek() == 't' || peek() == 'f') {
        const bool v = peek() == 't';
        i_ += v ? 4 : 5;
        space();
        return v;
    }
    throw JsonDecodeError(path, std::string("expected true or false, found ") + describe());
}

std::string JsonStream::string(const std::string& path) {
    if (peek() != '"') throw JsonDecodeError(path, std::string("expected a string, found ") + describe());
    return rawString();
}

// Tests for the quote itself instead of calling string(), so that the message asks for an
// identifier.
QUuid JsonStream::identifier(const std::string& path) {
    if (peek() != '"') throw JsonDecodeError(path, std::string("expected an identifier, found ") + describe());
    const std::string s = rawString();
    if (auto id = uuidFromText(s)) return *id;
    throw JsonDecodeError(path, "expected an identifier (UUID), found \"" + boundedText(s) + "\"");
}

// Checks the list fully before the cursor moves, so a wrong shape is reported as a whole:
// `["a",2]` fails as "a list of 2 values", and an empty list as one of 0 values.
Point JsonStream::point(const std::string& path) {
    const std::string problem = "expected a point (a list of two numbers), found ";
    if (peek() != '[') throw JsonDecodeError(path, problem + describe());
    const std::size_t count = countAhead(']');
    // Both elements must be numbers; look before reading so the message names the point.
    bool numbers = count == 2;
    if (numbers) {
        std::size_t k = i_ + 1;
        for (int e = 0; e < 2 && numbers; ++e) {
            while (s_[k] == ' ' || s_[k] == '\n' || s_[k] == '\r' || s_[k] == '\t') ++k;
            // The first character settles whether the element is a number; skipFrom then passes
            // over it, even when it is a nested container.
            numbers = s_[k] == '-' || (s_[k] >= '0' && s_[k] <= '9');
            k = skipFrom(k);
            while (s_[k] == ' ' || s_[k] == '\n' || s_[k] == '\r' || s_[k] == '\t') ++k;
            ++k; // ',' or ']'
        }
    }
    if (!numbers) throw JsonDecodeError(path, problem + "a list of " + std::to_string(count) + " values");
    Point p;
    ++i_;
    space();
    // number() also consumes the white space behind the value, which is why the single step after
    // each call lands exactly past the comma or the closing bracket.
    p.x = number(path);
    ++i_; // ','
    space();
    p.y = number(path);
    ++i_; // ']'
    space();
    return p;
}

} // namespace orvane
