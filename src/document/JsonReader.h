#pragma once
// A pull reader that checks and decodes a JSON text in one pass, for mapping a large text
// straight into records.
//
// A tree of a JSON text takes many times the text's size, so a large project file read
// through one could take gigabytes. This reader holds its position and the key path of
// the value at the cursor, nothing else: values are read where they stand, unknown keys
// are skipped (and checked) without being kept, and the records are the only memory that
// grows. The text is checked as it is read, strictly as RFC 8259 says (it refuses exactly
// the texts validateJson refuses); a fault in the text throws JsonSyntaxError, and the
// caller asks validateJson for its message.
//
// Every accessor reads the value at the cursor in the asked form or throws
// JsonDecodeError naming the value's key path.

#include "document/Json.h"
#include "model/Enums.h"
#include "model/Geometry.h"

#include <QString>
#include <QUuid>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// The text is not well-formed JSON (or nests too deep).
struct JsonSyntaxError {};
// The reading was given up (see JsonReader::setCancel).
struct JsonReadCancelled {};

class JsonReader {
public:
    static constexpr std::size_t kAny = std::numeric_limits<std::size_t>::max();

    explicit JsonReader(std::string_view text) : s_(text) {
        // Keys handed to member readers live in the path: it never moves.
        path_.reserve(kMaxJsonDepth + 1);
        space();
    }

    // A reading on a thread of its own gives up once `cancel` is set: the next entry of a
    // list or an object throws JsonReadCancelled.
    void setCancel(const std::atomic<bool>* cancel) { cancel_ = cancel; }

    bool atNull(); // true (and the null consumed) when the value is null
    void skip();   // the whole value at the cursor, checked
    double number();
    std::int64_t integer();
    bool boolean();
    std::string string();

    // Where a string stands in the text: its quotes included, and whether it is written
    // there as it is (no escapes), so that its bytes between the quotes are its text.
    struct StringSpan {
        std::size_t begin = 0;
        std::size_t end = 0;
        bool plain = false;
    };
    // The string at the cursor as text, decoded straight from the text read (a text of
    // megabytes is not copied first); `span`, when given, says where it stands.
    QString text(StringSpan* span = nullptr);
    QUuid identifier();
    Point point();

    template <class E>
    E enumeration() {
        const std::string s = string();
        if (auto e = enumFromString<E>(s)) return *e;
        fail(enumerationProblem<E>(s));
    }

    // The elements of the list at the cursor: `element(index)` reads each one. More than
    // `maxCount` elements is an error, which wins over an error inside an element (the
    // list is then counted to its end).
    template <class F>
    void list(std::size_t maxCount, F&& element) {
        const Mark mark = enter('[', "expected a list, found ");
        path_.push_back(Segment{{}, 0, true});
        bool over = false;
        if (!closes(']')) {
            try {
                for (std::size_t k = 0;; ++k) {
                    if (k == maxCount) {
                        over = true;
                        break;
                    }
                    path_.back().index = k;
                    checkCancel();
                    element(k);
                    if (!nextElement(']')) break;
                }
            } catch (const JsonDecodeError&) {
                overflowFirst(mark, maxCount);
                throw;
            }
        }
        if (over) tooMany(mark, maxCount);
        path_.pop_back();
        leave();
    }

    // The members of the object at the cursor, in text order: `member(key)` reads or skips
    // each value (the key path names it meanwhile). Returns where the object begins and
    // ends in the text ([begin, end)). More than `maxCount` members is an error, as for
    // lists.
    template <class F>
    std::pair<std::size_t, std::size_t> object(F&& member, std::size_t maxCount = kAny) {
        const Mark mark = enter('{', "expected an object, found ");
        path_.push_back(Segment{{}, 0, false});
        bool over = false;
        if (!closes('}')) {
            try {
                for (std::size_t k = 0;; ++k) {
                    if (k == maxCount) {
                        over = true;
                        break;
                    }
                    checkCancel();
                    member(memberKey());
                    if (!nextElement('}')) break;
                }
            } catch (const JsonDecodeError&) {
                overflowFirst(mark, maxCount);
                throw;
            }
        }
        if (over) tooMany(mark, maxCount);
        path_.pop_back();
        return {mark.at, leave()};
    }

    // After the top-level value: only white space may follow.
    void finish();

    // The key path of the value at the cursor ("layers[2].tracks.posX[0]"), and of a key
    // of the object being read.
    std::string path() const;
    std::string childPath(std::string_view key) const;
    [[noreturn]] void fail(const std::string& problem) const;
    [[noreturn]] void failAt(std::string_view key, const std::string& problem) const;

    // Nesting depth of the value at the cursor (the top-level value is at 0).
    int depth() const { return depth_; }

private:
    struct Segment {
        std::string key; // the member's key; empty for a list element
        std::size_t index = 0;
        bool isIndex = false;
    };

    std::string_view s_;
    std::size_t i_ = 0;
    int depth_ = 0;
    std::vector<Segment> path_;
    const std::atomic<bool>* cancel_ = nullptr;

    void checkCancel() const {
        if (cancel_ && cancel_->load(std::memory_order_relaxed)) throw JsonReadCancelled{};
    }

    char peek() const { return i_ < s_.size() ? s_[i_] : '\0'; }
    const char* describe() const;
    [[noreturn]] static void syntax() { throw JsonSyntaxError{}; }

    // Steps over white space.
    void space();

    // Where a container opens, and the reader's state there, to come back to after an
    // error inside it.
    struct Mark {
        std::size_t at;
        int depth;
        std::size_t path;
    };
    Mark enter(char open, const char* problem);
    bool closes(char close);
    bool nextElement(char close);
    std::size_t leave();
    std::string_view memberKey();
    // Counts the container opened at `mark` (from the text) and throws "too many entries".
    [[noreturn]] void tooMany(const Mark& mark, std::size_t maxCount);
    // After an error inside the container: when it holds more than `maxCount` entries,
    // that is the error to report.
    void overflowFirst(const Mark& mark, std::size_t maxCount);
    // The entries of the container opening at `open`, at nesting depth `level`.
    std::size_t countEntries(std::size_t open, int level);

    // Scanners over well-formed text, each checking what it steps over. `level`: the
    // nesting depth the value has when it is a list or an object.
    void skipValue(int level);
    // Steps over the list or object at the cursor; the number of its entries.
    std::size_t skipContainer(int level);
    std::string_view numberToken();
    // The string at the cursor: its text unescaped into `out` (when given), the cursor
    // after the closing quote. Returns false when it held escapes; otherwise `raw` (when
    // given) is its text, a view into the text read.
    bool scanString(std::string* out, std::string_view* raw);
    void literal(std::string_view word);
};

} // namespace orvane
