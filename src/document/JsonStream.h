#pragma once
// A pull reader over JSON text that has already been checked to be valid, for mapping a
// large text straight into records without building a tree of it first.
//
// A tree of a JSON text takes many times the text's size (tens of times for a text of
// short numbers), so a large project file read through one could take gigabytes. This
// reader holds nothing but its position: values are read where they stand, unknown
// keys are skipped without being kept, and the records are the only memory that grows.
//
// Every accessor reads the value at the cursor in the asked form or throws
// JsonDecodeError naming `path`, with the same texts as JsonNode.

#include "document/Json.h"
#include "model/Enums.h"
#include "model/Geometry.h"

#include <QUuid>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace orvane {

class JsonStream {
public:
    // `text` must have passed validateJson.
    explicit JsonStream(std::string_view text) : s_(text) { space(); }

    bool atNull();        // true (and the null consumed) when the value is null
    void skip();          // the whole value at the cursor
    double number(const std::string& path);
    std::int64_t integer(const std::string& path);
    bool boolean(const std::string& path);
    std::string string(const std::string& path);
    QUuid identifier(const std::string& path);
    Point point(const std::string& path);

    template <class E>
    E enumeration(const std::string& path) {
        const std::string s = string(path);
        if (auto e = enumFromString<E>(s)) return *e;
        throw JsonDecodeError(path, enumerationProblem<E>(s));
    }

    // The elements of the list at the cursor: `element(index, path)` reads each one. More
    // than `maxCount` elements is an error, found before any element is read.
    template <class F>
    void list(const std::string& path, std::size_t maxCount, F&& element) {
        const std::size_t count = enter('[', ']', path, "expected a list, found ", maxCount);
        for (std::size_t k = 0; k < count; ++k) {
            element(k, jsonIndexPath(path, k));
            next();
        }
        if (count == 0) next();
    }

    // The members of the object at the cursor, in text order: `member(key, path)` reads
    // or skips each value. More than `maxCount` members is an error, found first.
    template <class F>
    void object(const std::string& path, F&& member,
                std::size_t maxCount = std::numeric_limits<std::size_t>::max()) {
        const std::size_t count = enter('{', '}', path, "expected an object, found ", maxCount);
        for (std::size_t k = 0; k < count; ++k) {
            std::string key = rawString();
            next(); // past ':'
            member(key, jsonChildPath(path, key));
            next();
        }
        if (count == 0) next();
    }

private:
    std::string_view s_;
    std::size_t i_ = 0;

    char peek() const { return i_ < s_.size() ? s_[i_] : '\0'; }
    void space();
    const char* describe() const;
    void expect(char open, const std::string& path, const char* problem);
    // Checks the container opening at the cursor and its size, and steps inside it;
    // returns the number of its entries.
    std::size_t enter(char open, char close, const std::string& path, const char* problem, std::size_t maxCount);
    // Steps over one separator or closing bracket and the space after it.
    void next() {
        ++i_;
        space();
    }
    // The number of elements (or members) of the container opening at the cursor.
    std::size_t countAhead(char close) const;
    std::size_t skipFrom(std::size_t at) const; // index after the value starting at `at`
    std::string rawString();                    // the string at the cursor, unescaped
    bool numberToken(std::string_view& token, bool& whole) const;
};

} // namespace orvane
