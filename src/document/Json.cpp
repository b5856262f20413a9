#include "document/Json.h"

#include "document/FileIO.h"
#include "model/ShownText.h"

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
    std::size_t i = 0;
    const std::size_t n = s.size();
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len = 0;
        unsigned cp = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + len > n) return false;
        for (std::size_t k = 1; k < len; ++k) {
            const unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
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

JsonParsed parseJson(std::string_view text, std::size_t maxBytes) {
    JsonParsed out;
    if (text.size() > maxBytes) {
        out.error = "the text is too large (" + megabytesText(text.size()) + "; the limit is " +
                    megabytesText(maxBytes) + ")";
        return out;
    }
    if (nestingDepth(text, kMaxJsonDepth) > kMaxJsonDepth) {
        out.error = "the text nests lists and objects more than " + std::to_string(kMaxJsonDepth) +
                    " levels deep";
        return out;
    }
    try {
        out.value = JsonValue::parse(text.begin(), text.end(), nullptr, true, false);
    } catch (const JsonValue::exception& e) {
        out.value = nullptr;
        out.error = "not valid JSON: " + boundedText(cleanParseMessage(e.what()), kReasonTextMax);
    }
    return out;
}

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
    if (nestingDepth(text, kMaxJsonDepth) > kMaxJsonDepth)
        return "the text nests lists and objects more than " + std::to_string(kMaxJsonDepth) + " levels deep";
    Validator v;
    if (!JsonValue::sax_parse(text.begin(), text.end(), &v, JsonValue::input_format_t::json, true, false) && v.error.empty())
        v.error = "not valid JSON";
    return v.error;
}

JsonParsed readJsonFile(const QString& path, std::size_t maxBytes) {
    QByteArray bytes;
    std::string error;
    if (!readFileBounded(path, maxBytes, bytes, &error)) return {nullptr, error};
    return parseJson(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                     maxBytes);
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
// Typed mapper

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

const char* describe(const JsonValue& v) {
    switch (v.type()) {
    case JsonValue::value_t::null: return "null";
    case JsonValue::value_t::boolean: return "a boolean";
    case JsonValue::value_t::number_integer:
    case JsonValue::value_t::number_unsigned:
    case JsonValue::value_t::number_float: return "a number";
    case JsonValue::value_t::string: return "a string";
    case JsonValue::value_t::array: return "a list";
    case JsonValue::value_t::object: return "an object";
    default: return "an unknown value";
    }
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

void JsonNode::fail(const std::string& problem) const { throw JsonDecodeError(path_, problem); }

double JsonNode::number() const {
    if (!value_->is_number()) fail(std::string("expected a number, found ") + describe(*value_));
    return value_->get<double>();
}

std::int64_t JsonNode::integer() const {
    if (value_->is_number_integer() && !value_->is_number_unsigned()) return value_->get<std::int64_t>();
    if (value_->is_number_unsigned()) {
        const auto u = value_->get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            fail("whole number out of range");
        return static_cast<std::int64_t>(u);
    }
    if (value_->is_number_float()) {
        const double x = value_->get<double>();
        if (x != std::trunc(x)) fail("expected a whole number, found a fraction");
        // [-2^63, 2^63): every whole double in it converts exactly.
        if (!(x >= -9223372036854775808.0 && x < 9223372036854775808.0)) fail("whole number out of range");
        return static_cast<std::int64_t>(x);
    }
    fail(std::string("expected a whole number, found ") + describe(*value_));
}

bool JsonNode::boolean() const {
    if (!value_->is_boolean()) fail(std::string("expected true or false, found ") + describe(*value_));
    return value_->get<bool>();
}

std::string JsonNode::string() const {
    if (!value_->is_string()) fail(std::string("expected a string, found ") + describe(*value_));
    return value_->get<std::string>();
}

QUuid JsonNode::identifier() const {
    if (!value_->is_string()) fail(std::string("expected an identifier, found ") + describe(*value_));
    const auto& s = value_->get_ref<const std::string&>();
    if (auto id = uuidFromText(s)) return *id;
    fail("expected an identifier (UUID), found \"" + boundedText(s) + "\"");
}

Point JsonNode::point() const {
    if (!value_->is_array() || value_->size() != 2 || !(*value_)[0].is_number() ||
        !(*value_)[1].is_number())
        fail(std::string("expected a point (a list of two numbers), found ") +
             (value_->is_array() ? "a list of " + std::to_string(value_->size()) + " values"
                                 : std::string(describe(*value_))));
    return {(*value_)[0].get<double>(), (*value_)[1].get<double>()};
}

std::vector<JsonNode> JsonNode::list(std::size_t maxCount) const {
    if (!value_->is_array()) fail(std::string("expected a list, found ") + describe(*value_));
    if (value_->size() > maxCount)
        fail("too many entries (" + std::to_string(value_->size()) + "; at most " +
             std::to_string(maxCount) + ")");
    std::vector<JsonNode> out;
    out.reserve(value_->size());
    std::size_t i = 0;
    for (const JsonValue& e : *value_) out.emplace_back(e, jsonIndexPath(path_, i++));
    return out;
}

std::vector<std::pair<std::string, JsonNode>> JsonNode::members(std::size_t maxCount) const {
    requireObject();
    if (value_->size() > maxCount)
        fail("too many entries (" + std::to_string(value_->size()) + "; at most " +
             std::to_string(maxCount) + ")");
    std::vector<std::pair<std::string, JsonNode>> out;
    out.reserve(value_->size());
    for (auto it = value_->begin(); it != value_->end(); ++it)
        out.emplace_back(it.key(), JsonNode(it.value(), jsonChildPath(path_, it.key())));
    return out;
}

void JsonNode::requireObject() const {
    if (!value_->is_object()) fail(std::string("expected an object, found ") + describe(*value_));
}

JsonNode JsonNode::required(std::string_view key) const {
    requireObject();
    const auto it = value_->find(key);
    std::string childPath = jsonChildPath(path_, key);
    if (it == value_->end()) throw JsonDecodeError(std::move(childPath), "required key is missing");
    if (it->is_null()) throw JsonDecodeError(std::move(childPath), "required key is null");
    return JsonNode(*it, std::move(childPath));
}

std::optional<JsonNode> JsonNode::optional(std::string_view key) const {
    requireObject();
    const auto it = value_->find(key);
    if (it == value_->end() || it->is_null()) return std::nullopt;
    return JsonNode(*it, jsonChildPath(path_, key));
}

} // namespace orvane
