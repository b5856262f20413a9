/*
 * Reads typed values straight from the JSON text in s_ without building a tree; i_ is the one
 * cursor that the methods share and move forward. A caller enters a container, asks closes()
 * whether it is empty, reads entries until nextElement() returns false, then calls leave(). The
 * value methods expect the cursor on the value's first byte and leave it just past the value. A
 * value of the wrong form is thrown as a JsonDecodeError whose key path comes from path_, while a
 * fault in the text itself goes to syntax(). depth_ counts the open containers and holds them to
 * kMaxJsonDepth.
 */
#include "document/JsonReader.h"

#include "model/ShownText.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace orvane {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool startsNumber(char c) { return c == '-' || isDigit(c); }

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Expects a code point that is no surrogate, which scanString() ensures. U+20AC takes the
// three-byte branch: 0xE0 | 2, 0x80 | 0x02 and 0x80 | 0x2C give E2 82 AC.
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

// The length of the well-formed UTF-8 sequence starting with the byte at `p` (at least
// 0x80), or 0 when it is not one: no overlong forms, surrogates or values past U+10FFFF.
std::size_t utf8Length(const unsigned char* p, const unsigned char* end) {
    const unsigned char c = p[0];
    std::size_t len = 0;
    // The range of the second byte only, which some lead bytes narrow; later bytes may be anything
    // from 0x80 to 0xBF.
    unsigned char lo = 0x80;
    unsigned char hi = 0xBF;
    // C0 and C1 are left out because they could only start overlong forms of ASCII.
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        // After E0 a second byte below A0 would encode a value under 0x800, which is overlong;
        // after ED one above 9F would encode a surrogate.
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        // The same at the four-byte ends: F0 below 90 is overlong, F4 above 8F passes U+10FFFF.
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    // Must come before p[1] is read, since a sequence may be cut off by the end of the text.
    if (static_cast<std::size_t>(end - p) < len) return 0;
    if (p[1] < lo || p[1] > hi) return 0;
    for (std::size_t k = 2; k < len; ++k)
        if ((p[k] & 0xC0) != 0x80) return 0;
    return len;
}

// A JSON number's value as a double (the nearest one); the text is a well-formed number.
// Beyond the double's range: +-0 below it, none above it (validateJson refuses numbers a
// double cannot hold, and so does the reader).
std::optional<double> numberValue(std::string_view token) {
    double d = 0;
    const auto r = std::from_chars(token.data(), token.data() + token.size(), d);
    if (r.ec == std::errc()) return d;
    // Too small or too large: the decimal exponent of the first significant digit tells.
    const bool negative = token.front() == '-';
    std::size_t k = negative ? 1 : 0;
    const std::size_t intStart = k;
    while (k < token.size() && isDigit(token[k])) ++k;
    const std::size_t intLength = k - intStart;
    // The power of ten of the first non-zero digit: 2 for "250", -3 for "0.004". It stays empty
    // when all digits are zero, and then the value is zero whatever the exponent.
    std::optional<long long> lead;
    for (std::size_t j = 0; j < intLength && !lead; ++j)
        if (token[intStart + j] != '0') lead = static_cast<long long>(intLength - 1 - j);
    if (k < token.size() && token[k] == '.') {
        ++k;
        for (std::size_t j = 0; k < token.size() && isDigit(token[k]); ++k, ++j)
            if (!lead && token[k] != '0') lead = -static_cast<long long>(j + 1);
    }
    if (!lead) return negative ? -0.0 : 0.0;
    long long exponent = 0;
    if (k < token.size()) {
        ++k; // 'e' or 'E'
        const bool minus = token[k] == '-';
        if (token[k] == '+' || token[k] == '-') ++k;
        // Capped after each digit so that an exponent of any length cannot overflow.
        for (; k < token.size(); ++k) exponent = std::min<long long>(exponent * 10 + (token[k] - '0'), 1'000'000'000LL);
        if (minus) exponent = -exponent;
    }
    // Only the sign matters, because a number outside the double's range is far from 1. "1e-400"
    // gives 0 - 400, so zero; "0.001e400" gives -3 + 400, so no value.
    if (*lead + exponent < 0) return negative ? -0.0 : 0.0;
    return std::nullopt;
}

// How many bytes from `p` on are, eight at a time, printable ASCII other than the quote
// and the backslash: the bytes a string holds as they are. Stops at or before the first
// other byte (the caller looks at the rest one by one); a text megabytes long is not
// stepped through byte by byte.
std::size_t plainAsciiRun(const unsigned char* p, const unsigned char* end) {
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t highs = 0x8080808080808080ULL;
    // A byte below `n` (all bytes below 0x80): the borrow of the subtraction reaches its
    // high bit.
    const auto anyBelow = [](std::uint64_t w, std::uint64_t n) { return (w - ones * n) & ~w & highs; };
    // The XOR turns a byte equal to `c` into zero, the only value below 1.
    const auto anyEqual = [&](std::uint64_t w, std::uint64_t c) { return anyBelow(w ^ (ones * c), 1); };
    const unsigned char* q = p;
    while (end - q >= 8) {
        // Copied because `q` need not be aligned for a 64-bit read. Byte order does not matter, as
        // the tests only ask whether some byte matches.
        std::uint64_t w;
        std::memcpy(&w, q, 8);
        // The high-bit test comes first because anyBelow() holds only for bytes under 0x80. A
        // borrow may also mark the byte above a true match, which does no harm when the result is
        // only compared with zero.
        if ((w & highs) != 0 || anyBelow(w, 0x20) != 0 || anyEqual(w, '"') != 0 || anyEqual(w, '\\') != 0) break;
        q += 8;
    }
    return static_cast<std::size_t>(q - p);
}

} // namespace

const char* JsonReader::describe() const {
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

// Joined from the outermost segment inwards, and only when asked for, so reading without faults
// builds no path text.
std::string JsonReader::path() const {
    std::string out;
    for (const Segment& seg : path_)
        out = seg.isIndex ? jsonIndexPath(out, seg.index) : jsonChildPath(out, seg.key);
    return out;
}

std::string JsonReader::childPath(std::string_view key) const { return jsonChildPath(path(), key); }

// Does not return, which is why boolean() and identifier() can end with it. The path is the one at
// the moment of the call, so a caller that means the container must trim path_ first.
void JsonReader::fail(const std::string& problem) const { throw JsonDecodeError(path(), problem); }

void JsonReader::failAt(std::string_view key, const std::string& problem) const {
    throw JsonDecodeError(childPath(key), problem);
}

// --- White space ------------------------------------------------------------------------

void JsonReader::space() {
    while (i_ < s_.size() && isSpace(s_[i_])) ++i_;
}

// --- Containers ----------------------------------------------------------------------------

JsonReader::Mark JsonReader::enter(char open, const char* problem) {
    if (peek() != open) fail(std::string(problem) + describe());
    // Taken before anything changes: the position of the opening bracket, the depth outside it and
    // the length of the path. tooMany() needs all three to recount the container and name it.
    const Mark mark{i_, depth_, path_.size()};
    if (++depth_ > kMaxJsonDepth) syntax();
    ++i_;
    return mark;
}

// To be asked before the first entry. The bracket is not consumed; leave() does that.
bool JsonReader::closes(char close) {
    space();
    return peek() == close;
}

// True means the comma is consumed and the cursor is at the next entry; false means it is on the
// closing bracket.
bool JsonReader::nextElement(char close) {
    space();
    if (peek() == ',') {
        ++i_;
        space();
        // Refuses {"a":1,} here. In a list, a bracket after the comma is left for the read of the
        // next value to refuse.
        if (close == '}' && peek() != '"') syntax();
        return true;
    }
    if (peek() != close) syntax();
    return false;
}

// Returns the position just past the bracket. The path is not touched.
std::size_t JsonReader::leave() {
    ++i_; // the closing bracket, found by closes() or nextElement()
    --depth_;
    return i_;
}

// Overwrites the last segment of path_, which must already be there, so faults in the member's
// value name its key. The returned view looks into that segment and lasts only until the segment
// changes. The cursor ends on the value.
std::string_view JsonReader::memberKey() {
    if (peek() != '"') syntax();
    Segment& seg = path_.back();
    std::string_view raw;
    std::string unescaped;
    const bool plain = scanString(&unescaped, &raw);
    seg.key.assign(plain ? raw : std::string_view(unescaped));
    space();
    if (peek() != ':') syntax();
    ++i_;
    space();
    return seg.key;
}

// Walks the whole container again from its opening bracket, checking its syntax on the way, and
// leaves the cursor behind it.
std::size_t JsonReader::countEntries(std::size_t open, int level) {
    i_ = open;
    return skipContainer(level);
}

// Path and depth go back to the mark so that the message names the container and not the entry
// being read. A syntax fault later in the container is reported in place of the count.
void JsonReader::tooMany(const Mark& mark, std::size_t maxCount) {
    depth_ = mark.depth;
    path_.resize(mark.path);
    const std::size_t count = countEntries(mark.at, mark.depth + 1);
    fail("too many entries (" + std::to_string(count) + "; at most " + std::to_string(maxCount) + ")");
}

// Lets an excess of entries take precedence over another fault found in the container. When the
// count is within the limit only the cursor is restored; depth_ and path_ stay as they were at the
// mark.
void JsonReader::overflowFirst(const Mark& mark, std::size_t maxCount) {
    if (maxCount == kAny) return;
    const std::size_t at = i_;
    depth_ = mark.depth;
    path_.resize(mark.path);
    if (countEntries(mark.at, mark.depth + 1) > maxCount) tooMany(mark, maxCount);
    i_ = at;
}

// --- Scanners ------------------------------------------------------------------------------

void JsonReader::literal(std::string_view word) {
    // A text that ends early yields a shorter piece, which compares unequal. What follows the word
    // is not looked at: the x of "nullx" is refused by the next step that expects a comma, a
    // bracket or the end.
    if (s_.substr(i_, word.size()) != word) syntax();
    i_ += word.size();
}

std::string_view JsonReader::numberToken() {
    const char* const begin = s_.data() + i_;
    const char* const end = s_.data() + s_.size();
    const char* p = begin;
    const auto digits = [&] {
        const char* start = p;
        while (p != end && isDigit(*p)) ++p;
        return p != start;
    };
    if (p != end && *p == '-') ++p;
    // A leading zero ends the whole part, so "01" gives the token "0" and the 1 is left over for
    // the next check to refuse.
    if (p != end && *p == '0') {
        ++p;
    } else if (!digits()) {
        syntax();
    }
    if (p != end && *p == '.') {
        ++p;
        if (!digits()) syntax();
    }
    if (p != end && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p != end && (*p == '+' || *p == '-')) ++p;
        if (!digits()) syntax();
    }
    const auto n = static_cast<std::size_t>(p - begin);
    i_ += n;
    return {begin, n};
}

// Returns true when the string has no escape: then `raw` views its bytes in the text and `out` is
// untouched. Otherwise `out` holds the unescaped text and `raw` is untouched. With both null the
// string is only checked.
bool JsonReader::scanString(std::string* out, std::string_view* raw) {
    ++i_; // opening quote
    const std::size_t start = i_;
    bool plain = true;
    const auto* bytes = reinterpret_cast<const unsigned char*>(s_.data());
    const auto* end = bytes + s_.size();
    // For ab\ncd the first escape assigns "ab" to `out`, the line feed is added, `run` moves to
    // the c, and "cd" is appended at the closing quote.
    std::size_t run = i_; // start of the bytes not yet copied to `out`
    for (;;) {
        i_ += plainAsciiRun(bytes + i_, end);
        if (i_ >= s_.size()) syntax();
        const unsigned char c = bytes[i_];
        if (c == '"') break;
        if (c < 0x20) syntax();
        if (c < 0x80 && c != '\\') {
            ++i_;
            continue;
        }
        if (c >= 0x80) {
            const std::size_t len = utf8Length(bytes + i_, end);
            if (len == 0) syntax();
            i_ += len;
            continue;
        }
        // An escape.
        if (plain && out) out->assign(s_.data() + start, i_ - start);
        else if (out) out->append(s_.data() + run, i_ - run);
        plain = false;
        if (i_ + 1 >= s_.size()) syntax();
        const char e = s_[i_ + 1];
        i_ += 2;
        char simple = 0;
        switch (e) {
        case '"': simple = '"'; break;
        case '\\': simple = '\\'; break;
        case '/': simple = '/'; break;
        case 'b': simple = '\b'; break;
        case 'f': simple = '\f'; break;
        case 'n': simple = '\n'; break;
        case 'r': simple = '\r'; break;
        case 't': simple = '\t'; break;
        case 'u': break;
        default: syntax();
        }
        if (simple != 0) {
            if (out) *out += simple;
            run = i_;
            continue;
        }
        const auto hex4 = [&](std::size_t at) {
            if (at + 4 > s_.size()) syntax();
            std::uint32_t v = 0;
            for (std::size_t k = at; k < at + 4; ++k) {
                const int d = hexDigit(s_[k]);
                if (d < 0) syntax();
                v = v * 16 + static_cast<std::uint32_t>(d);
            }
            return v;
        };
        std::uint32_t cp = hex4(i_);
        i_ += 4;
        // A low surrogate is valid only as the second half of a pair, which is consumed below.
        if (cp >= 0xDC00 && cp <= 0xDFFF) syntax();
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (s_.substr(i_, 2) != "\\u") syntax();
            const std::uint32_t low = hex4(i_ + 2);
            if (low < 0xDC00 || low > 0xDFFF) syntax();
            i_ += 6;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        }
        if (out) appendUtf8(*out, cp);
        run = i_;
    }
    if (!plain && out) out->append(s_.data() + run, i_ - run);
    if (plain && raw) *raw = s_.substr(start, i_ - start);
    ++i_; // closing quote
    return plain;
}

// Returns the number of direct entries. The level is passed along instead of using depth_, so a
// skip leaves the reader's state alone but for the cursor, and the limit also bounds the
// recursion.
std::size_t JsonReader::skipContainer(int level) {
    if (level > kMaxJsonDepth) syntax();
    const char close = peek() == '[' ? ']' : '}';
    ++i_;
    space();
    if (peek() == close) {
        ++i_;
        return 0;
    }
    // Starts at 1 because the empty container has returned already; each comma adds one.
    for (std::size_t count = 1;; ++count) {
        if (close == '}') {
            if (peek() != '"') syntax();
            scanString(nullptr, nullptr);
            space();
            if (peek() != ':') syntax();
            ++i_;
            space();
        }
        skipValue(level + 1);
        space();
        if (peek() == close) {
            ++i_;
            return count;
        }
        if (peek() != ',') syntax();
        ++i_;
        space();
    }
}

void JsonReader::skipValue(int level) {
    switch (peek()) {
    case '"': scanString(nullptr, nullptr); return;
    case 't': literal("true"); return;
    case 'f': literal("false"); return;
    case 'n': literal("null"); return;
    case '[':
    case '{': skipContainer(level); return;
    default:
        if (!startsNumber(peek())) syntax();
        // The value is worked out only to refuse a number such as 1e999 in skipped parts as well.
        if (!numberValue(numberToken())) syntax();
    }
}

// --- Values ----------------------------------------------------------------------------------

void JsonReader::finish() {
    space();
    if (i_ != s_.size()) syntax();
}

// Consumes the null only when there is one; otherwise the cursor stays, so the caller can go on to
// read the value.
bool JsonReader::atNull() {
    if (peek() != 'n') return false;
    literal("null");
    return true;
}

// A container skipped here lies one level below those already open.
void JsonReader::skip() { skipValue(depth_ + 1); }

double JsonReader::number() {
    if (!startsNumber(peek())) fail(std::string("expected a number, found ") + describe());
    const std::string_view token = numberToken();
    const auto value = numberValue(token);
    if (!value) syntax();
    return *value;
}

// Also takes whole values written as 2.0 or 1e3, which go through a double.
std::int64_t JsonReader::integer() {
    if (!startsNumber(peek())) fail(std::string("expected a whole number, found ") + describe());
    const std::string_view token = numberToken();
    const bool whole = token.find_first_of(".eE") == std::string_view::npos;
    const char* b = token.data();
    const char* e = b + token.size();
    // Through a double, 9007199254740993 would come back as 9007199254740992.
    if (whole) {
        // A whole number that fits 64 bits is held exactly.
        if (token.front() == '-') {
            std::int64_t v = 0;
            if (std::from_chars(b, e, v).ec == std::errc()) return v;
        } else {
            std::uint64_t u = 0;
            if (std::from_chars(b, e, u).ec == std::errc()) {
                if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                    fail("whole number out of range");
                return static_cast<std::int64_t>(u);
            }
        }
    }
    const auto value = numberValue(token);
    if (!value) syntax();
    const double x = *value;
    if (x != std::trunc(x)) fail("expected a whole number, found a fraction");
    // The bounds are -2^63 and 2^63, both exact as doubles. The upper one is excluded because the
    // largest 64-bit integer is 2^63 - 1.
    if (!(x >= -9223372036854775808.0 && x < 9223372036854775808.0)) fail("whole number out of range");
    return static_cast<std::int64_t>(x);
}

bool JsonReader::boolean() {
    if (peek() == 't') {
        literal("true");
        return true;
    }
    if (peek() == 'f') {
        literal("false");
        return false;
    }
    fail(std::string("expected true or false, found ") + describe());
}

std::string JsonReader::string() {
    if (peek() != '"') fail(std::string("expected a string, found ") + describe());
    std::string out;
    std::string_view raw;
    if (scanString(&out, &raw)) out.assign(raw);
    return out;
}

QString JsonReader::text(StringSpan* span) {
    if (peek() != '"') fail(std::string("expected a string, found ") + describe());
    const std::size_t begin = i_;
    std::string unescaped;
    std::string_view raw;
    const bool plain = scanString(&unescaped, &raw);
    // The span includes both quotes; `plain` tells that the bytes between them are the text as it
    // stands.
    if (span) *span = {begin, i_, plain};
    return textFromUtf8(plain ? raw : std::string_view(unescaped));
}

QUuid JsonReader::identifier() {
    // Checked here although string() checks too, so that the message asks for an identifier.
    if (peek() != '"') fail(std::string("expected an identifier, found ") + describe());
    const std::string s = string();
    if (auto id = uuidFromText(s)) return *id;
    fail("expected an identifier (UUID), found \"" + boundedText(s) + "\"");
}

Point JsonReader::point() {
    const std::string problem = "expected a point (a list of two numbers), found ";
    if (peek() != '[') fail(problem + describe());
    // The fast way: "[x, y]" with numbers; anything else is counted for the message.
    const std::size_t at = i_;
    // enter() is not used, so its depth check is repeated; depth_ stays unchanged and no leave()
    // is needed.
    if (depth_ + 1 > kMaxJsonDepth) syntax();
    ++i_;
    space();
    if (startsNumber(peek())) {
        const double x = number();
        space();
        if (peek() == ',') {
            ++i_;
            space();
            if (startsNumber(peek())) {
                const double y = number();
                space();
                if (peek() == ']') {
                    ++i_;
                    return {x, y};
                }
            }
        }
    }
    // Reached by [1], [1, 2, 3] or [1, "a"], counted as 1, 3 and 2 values. The recount starts at
    // the bracket because the fast way may have stopped anywhere.
    const std::size_t count = countEntries(at, depth_ + 1);
    i_ = at;
    fail(problem + "a list of " + std::to_string(count) + " values");
}

} // namespace orvane
