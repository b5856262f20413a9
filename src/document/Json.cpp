#include "document/Json.h"

#include "document/FileIO.h"
#include "model/ShownText.h"
#include "model/Utf8.h"

#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace orvane {

// ---------------------------------------------------------------------------------
// Writing

std::optional<std::string> jsonNumberText(double x) {
    if (!std::isfinite(x)) return std::nullopt;
    // -0 is written as 0: the two compare equal, so equal values keep giving equal bytes,
    // and a reader would take "-0" for the whole number 0 anyway.
    if (x == 0) x = 0.0;
    std::array<char, 32> buf{};
    const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), x);
    return std::string(buf.data(), r.ptr);
}

namespace {

// True when `s` is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool isValidUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = utf8SequenceAt(s, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

void appendString(std::string& out, std::string_view s) {
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    for (const char ch : s) {
        const unsigned char c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 0xF];
            } else {
                out += ch;
            }
        }
    }
    out += '"';
}

class Writer {
public:
    explicit Writer(JsonStyle style) : pretty_(style == JsonStyle::pretty) {}

    std::string out;
    std::string problem;
    std::vector<std::string> reversedPath; // filled while unwinding from a failure

    bool write(const JsonValue& v, int depth) {
        switch (v.type()) {
        case JsonValue::value_t::null: out += "null"; return true;
        case JsonValue::value_t::boolean: out += v.get<bool>() ? "true" : "false"; return true;
        case JsonValue::value_t::number_integer: appendInteger(v.get<std::int64_t>()); return true;
        case JsonValue::value_t::number_unsigned: appendInteger(v.get<std::uint64_t>()); return true;
        case JsonValue::value_t::number_float: {
            const auto text = jsonNumberText(v.get<double>());
            if (!text) return failHere("cannot encode a number that is not finite");
            out += *text;
            return true;
        }
        case JsonValue::value_t::string: {
            const auto& s = v.get_ref<const std::string&>();
            if (!isValidUtf8(s)) return failHere("cannot encode a string that is not UTF-8");
            appendString(out, s);
            return true;
        }
        case JsonValue::value_t::array: return writeArray(v, depth);
        case JsonValue::value_t::object: return writeObject(v, depth);
        default: return failHere("cannot encode a value of this kind");
        }
    }

private:
    bool pretty_;

    template <class I>
    void appendInteger(I x) {
        std::array<char, 24> buf{};
        const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), x);
        out.append(buf.data(), r.ptr);
    }

    bool failHere(std::string message) {
        problem = std::move(message);
        return false;
    }

    void newline(int depth) {
        if (!pretty_) return;
        out += '\n';
        out.append(static_cast<std::size_t>(depth) * 2, ' ');
    }

    bool writeArray(const JsonValue& v, int depth) {
        if (v.empty()) {
            out += "[]";
            return true;
        }
        if (pretty_ && std::all_of(v.begin(), v.end(), [](const JsonValue& e) { return e.is_number(); }))
            return writeNumberRow(v);
        out += '[';
        std::size_t i = 0;
        for (const JsonValue& e : v) {
            if (i != 0) out += ',';
            newline(depth + 1);
            if (!write(e, depth + 1)) {
                reversedPath.push_back("[" + std::to_string(i) + "]");
                return false;
            }
            ++i;
        }
        newline(depth);
        out += ']';
        return true;
    }

    // A list of numbers (a point, Bezier handles) on one line, ", " between them: a path
    // of a million points stays a few times its numbers' size instead of growing by two
    // indented lines per number.
    bool writeNumberRow(const JsonValue& v) {
        out += '[';
        std::size_t i = 0;
        for (const JsonValue& e : v) {
            if (i != 0) out += ", ";
            if (!write(e, 0)) {
                reversedPath.push_back("[" + std::to_string(i) + "]");
                return false;
            }
            ++i;
        }
        out += ']';
        return true;
    }

    bool writeObject(const JsonValue& v, int depth) {
        if (v.empty()) {
            out += "{}";
            return true;
        }
        out += '{';
        bool first = true;
        // nlohmann's default object is a std::map<std::string, ...>, whose order is the
        // byte order of the keys (char_traits<char> compares as unsigned char).
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (!first) out += ',';
            first = false;
            newline(depth + 1);
            if (!isValidUtf8(it.key())) {
                problem = "cannot encode a key that is not UTF-8";
                return false;
            }
            appendString(out, it.key());
            out += pretty_ ? " : " : ":";
            if (!write(it.value(), depth + 1)) {
                reversedPath.push_back(it.key());
                return false;
            }
        }
        newline(depth);
        out += '}';
        return true;
    }
};

} // namespace

JsonEncoded encodeJson(const JsonValue& value, JsonStyle style) {
    Writer w(style);
    if (w.write(value, 0)) return {std::move(w.out), {}};
    std::string path;
    for (auto it = w.reversedPath.rbegin(); it != w.reversedPath.rend(); ++it)
        path = (*it)[0] == '[' ? path + *it : jsonChildPath(path, *it);
    return {{}, path.empty() ? w.problem : path + ": " + w.problem};
}

// ---------------------------------------------------------------------------------
// Reading

namespace {

// Deepest nesting of arrays and objects, counted outside strings; stops counting past `limit`.
int nestingDepth(std::string_view text, int limit) {
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') inString = true;
        else if (c == '[' || c == '{') {
            if (++depth > deepest) {
                deepest = depth;
                if (deepest > limit) return deepest;
            }
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

std::string cleanParseMessage(const char* what) {
    std::string s = what;
    // "[json.exception.parse_error.101] parse error at line 1, ..." -> "parse error at line 1, ..."
    if (!s.empty() && s[0] == '[') {
        const auto close = s.find("] ");
        if (close != std::string::npos) s.erase(0, close + 2);
    }
    return s;
}

} // namespace

namespace {
// Takes every event and keeps nothing; a syntax error keeps the parser's exception text.
struct Validator {
    std::string error;
    bool null() { return true; }
    bool boolean(bool) { return true; }
    bool number_integer(JsonValue::number_integer_t) { return true; }
    bool number_unsigned(JsonValue::number_unsigned_t) { return true; }
    bool number_float(JsonValue::number_float_t, const std::string&) { return true; }
    bool string(std::string&) { return true; }
    bool binary(JsonValue::binary_t&) { return true; }
    bool start_object(std::size_t) { return true; }
    bool key(std::string&) { return true; }
    bool end_object() { return true; }
    bool start_array(std::size_t) { return true; }
    bool end_array() { return true; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
        error = "not valid JSON: " + boundedText(cleanParseMessage(e.what()), kReasonTextMax);
        return false;
    }
};
} // namespace

std::string validateJson(std::string_view text, std::size_t maxBytes) {
    if (text.size() > maxBytes)
        return "the text is too large (" + megabytesText(text.size()) + "; the limit is " + megabytesText(maxBytes) + ")";
    // nlohmann-json skips a byte-order mark at the start; the pull reader takes none, and
    // the two agree on every text.
    if (text.starts_with("\xEF\xBB\xBF"))
        return "not valid JSON: parse error at line 1, column 1: a byte-order mark before the value";
    if (nestingDepth(text, kMaxJsonDepth) > kMaxJsonDepth)
        return "the text nests lists and objects more than " + std::to_string(kMaxJsonDepth) + " levels deep";
    // nlohmann-json takes a NUL byte for the end of the text, so it would accept a value
    // followed by a NUL and anything at all. JSON allows no NUL byte anywhere: the text
    // before it is checked, and when that is one whole value, the NUL is the fault.
    const std::size_t nul = text.find('\0');
    const std::string_view checked = text.substr(0, nul);
    Validator v;
    if (!JsonValue::sax_parse(checked.begin(), checked.end(), &v, JsonValue::input_format_t::json, true, false) &&
        v.error.empty())
        v.error = "not valid JSON";
    if (v.error.empty() && nul != std::string_view::npos) {
        const std::size_t lineStart = checked.rfind('\n');
        const std::size_t line = 1 + static_cast<std::size_t>(std::count(checked.begin(), checked.end(), '\n'));
        const std::size_t column = lineStart == std::string_view::npos ? nul + 1 : nul - lineStart;
        v.error = "not valid JSON: parse error at line " + std::to_string(line) + ", column " + std::to_string(column) +
                  ": a NUL byte after the value";
    }
    return v.error;
}

// ---------------------------------------------------------------------------------
// Identifiers

std::string uuidToText(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces).toUpper().toStdString();
}

std::optional<QUuid> uuidFromText(std::string_view text) {
    if (text.size() != 36) return std::nullopt;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash) {
            if (c != '-') return std::nullopt;
        } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
            return std::nullopt;
        }
    }
    const QUuid id = QUuid::fromString(QLatin1StringView(text.data(), static_cast<qsizetype>(text.size())));
    // The all-zero identifier is valid text too; fromString reports failure as null, so
    // only a null result from non-zero text is a failure.
    if (id.isNull() && text.find_first_not_of("0-") != std::string_view::npos) return std::nullopt;
    return id;
}

// ---------------------------------------------------------------------------------
// Text

QString textFromUtf8(std::string_view utf8) {
    QStringDecoder decode(QStringConverter::Utf8,
                          QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    return decode(QByteArrayView(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

// ---------------------------------------------------------------------------------
// Errors of form

JsonDecodeError::JsonDecodeError(std::string path, std::string problem)
    : std::runtime_error(path.empty() ? problem : path + ": " + problem),
      path_(std::move(path)),
      problem_(std::move(problem)) {}

std::string jsonErrorText(const JsonDecodeError& e) {
    // A key of the path comes from the file and may be of any length.
    return (e.path().empty() ? std::string("top-level value") : boundedText(e.path())) + ": " +
           boundedText(e.problem(), kReasonTextMax);
}

namespace {
bool isPlainName(std::string_view key) {
    if (key.empty()) return false;
    for (const char c : key) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

} // namespace

std::string jsonChildPath(const std::string& parent, std::string_view key) {
    if (isPlainName(key)) return parent.empty() ? std::string(key) : parent + "." + std::string(key);
    std::string quoted;
    appendString(quoted, key);
    return parent + "[" + quoted + "]";
}

std::string jsonIndexPath(const std::string& parent, std::size_t index) {
    return parent + "[" + std::to_string(index) + "]";
}

} // namespace orvane
