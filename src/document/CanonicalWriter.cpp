/*
 * Turns project, session and layer values into JSON text, appended piece by piece to one string,
 * `out`. Members are written in the byte order of their keys, so the same values give the same
 * text, and a new member has to go in at its sorted place. The stack `open_` holds one flag for
 * each open object or list; commas, line breaks and indentation all come from it, so each begin
 * needs its end. A value that cannot be written clears `ok`, and the text may be used only while
 * `ok` holds. The functions at the end write a project or session in pieces for a caller to join.
 */
#include "document/CanonicalWriter.h"

#include "document/LayerFields.h"

#include <QStringEncoder>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace orvane {

namespace {

// The parameters in the byte order of their names: the order of a parameter map's keys.
const std::vector<Param>& paramsByName() {
    // Sorted once, on the first call, and shared by later calls; the order in which the cases are
    // declared need not be that of their names.
    static const std::vector<Param> order = [] {
        const auto cases = allCases<Param>();
        std::vector<Param> ps(cases.begin(), cases.end());
        std::sort(ps.begin(), ps.end(), [](Param a, Param b) { return toString(a) < toString(b); });
        return ps;
    }();
    return order;
}

// The entries of a layer's maps in key order, whether the layer is a record (maps keyed
// by any text) or a content.
template <class T, class F>
void entries(const std::map<std::string, T>& m, F&& f) {
    // A std::map of strings already iterates in byte order.
    for (const auto& [k, v] : m) f(std::string_view(k), v);
}
// Walks the sorted parameters and looks each one up, so a content gives the same order as a record
// with the same keys. A parameter without an entry is skipped.
template <class T, class F>
void entries(const ParamMap<T>& m, F&& f) {
    for (Param p : paramsByName())
        if (const T* v = m.find(p)) f(toString(p), *v);
}

// A path entry by entry, whether entries of any length (a record) or points (a content).
const std::vector<std::vector<double>>& entriesOf(const std::vector<std::vector<double>>& path) { return path; }
// A reference into the shared list, not a copy: the content has to hold a list here, if only an
// empty one, and keep it while the entries are read.
const PointList& entriesOf(const SharedPoints& path) { return *path; }

} // namespace

// --- Layout ------------------------------------------------------------------------------

void CanonicalWriter::newline() {
    // Compact text has no line breaks, so everything that calls this stays on one line.
    if (!pretty_) return;
    // A newline and the indentation of up to 31 levels in one append.
    static const std::string lines = "\n" + std::string(62, ' ');
    // Two spaces for each open container: a member of a layer inside a project has three around it
    // (project, list, layer) and is indented by six.
    const std::size_t indent = open_.size() * 2;
    if (indent < lines.size()) {
        out.append(lines.data(), indent + 1);
    } else {
        out += '\n';
        out.append(indent, ' ');
    }
}

// The flag starts false, as the container holds nothing yet: its first item then gets no comma.
void CanonicalWriter::begin(char c) {
    out += c;
    open_.push_back(false);
}

// The flag is popped before the line break, so the closing bracket is indented like the
// container's parent. An empty container gets no break and closes at once, as {} or [].
void CanonicalWriter::end(char c) {
    const bool any = open_.back();
    open_.pop_back();
    if (any) newline();
    out += c;
}

// Starts the next member or element of the innermost container.
void CanonicalWriter::item() {
    // Needs an open container. The comma belongs to the item before, so it is written only once
    // there is one.
    if (open_.back()) out += ',';
    open_.back() = true;
    newline();
}

// Returns 0 just so that it can stand as the unused first argument of a value writer: in
// number(key("a"), c.a) the argument is evaluated first, so the key is in `out` before the value.
// The key is not escaped, so it must be a fixed plain name; map keys, which may be any text, go
// through quotedKey.
int CanonicalWriter::key(std::string_view k) {
    item();
    out += '"';
    out += k;
    out += pretty_ ? "\" : " : "\":";
    return 0;
}

void CanonicalWriter::quotedKey(std::string_view k) {
    item();
    // A key that cannot be encoded has already cleared `ok`, so the broken text needs no colon.
    if (!appendString(k)) return;
    out += pretty_ ? " : " : ":";
}

// --- Values ------------------------------------------------------------------------------

bool CanonicalWriter::appendString(std::string_view s) {
    // Plain means ASCII without control characters, quotes or backslashes, which JSON takes as it
    // stands. An é is not plain: its bytes are 0x80 or above and go through the UTF-8 check.
    const bool plain = std::none_of(s.begin(), s.end(), [](char ch) {
        const auto c = static_cast<unsigned char>(ch);
        return c < 0x20 || c >= 0x80 || c == '"' || c == '\\';
    });
    if (plain) {
        out += '"';
        out += s;
        out += '"';
        return true;
    }
    // Escapes and the UTF-8 check are the general writer's.
    const JsonEncoded e = encodeJson(JsonValue(std::string(s)), JsonStyle::compact);
    // Nothing is appended on failure, so `out` is no longer valid JSON; `ok` tells the caller.
    if (!e.ok()) {
        ok = false;
        return false;
    }
    out += e.text;
    return true;
}

// Straight from UTF-16 into the output, a piece at a time through a small buffer: a name
// megabytes long is not converted into a string of its own first. A text that needs
// escapes, or holds a lone surrogate (which the conversion to UTF-8 words its own way),
// goes the general way.
void CanonicalWriter::text(int, const QString& s) {
    const QStringView v(s);
    bool asItIs = true;
    for (qsizetype i = 0; i < v.size() && asItIs; ++i) {
        const char16_t c = v[i].unicode();
        if (c < 0x20 || c == u'"' || c == u'\\') {
            asItIs = false;
        } else if (QChar::isSurrogate(c)) {
            // A high surrogate followed by a low one is a whole character, and the extra step
            // passes over its second half, which would otherwise be taken for a lone one.
            if (QChar::isHighSurrogate(c) && i + 1 < v.size() && QChar::isLowSurrogate(v[i + 1].unicode())) ++i;
            else asItIs = false;
        }
    }
    if (!asItIs) {
        appendString(s.toStdString());
        return;
    }
    // Counted in UTF-16 units: a name of 40000 units goes out as 16384, 16384 and 7232, when no
    // pair falls on a border.
    constexpr qsizetype kPiece = 16 * 1024;
    char buffer[3 * kPiece]; // UTF-8 takes at most three bytes for one UTF-16 unit
    // Stateless, so nothing is carried from one piece to the next; half a pair at the end of a
    // piece would be an error, not completed by the next piece.
    QStringEncoder encode(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    out += '"';
    for (qsizetype at = 0; at < v.size();) {
        qsizetype n = std::min(kPiece, v.size() - at);
        // A surrogate pair stays whole.
        if (at + n < v.size() && QChar::isHighSurrogate(v[at + n - 1].unicode())) --n;
        const char* end = encode.appendToBuffer(buffer, v.sliced(at, n));
        out.append(buffer, static_cast<std::size_t>(end - buffer));
        at += n;
    }
    out += '"';
}

void CanonicalWriter::number(double x) {
    // JSON has no infinity or NaN. The 0 only keeps the text well formed; the cleared `ok` is what
    // reports the value.
    if (!std::isfinite(x)) {
        ok = false;
        out += '0';
        return;
    }
    // Negative zero equals zero too, so it becomes 0 here and is not written as "-0".
    if (x == 0) x = 0.0;
    char buf[32];
    // The shortest text that reads back as the same double, whatever the locale: 24.0 gives 24 and
    // 100000.0 gives 1e+05. It takes at most 24 characters.
    const auto r = std::to_chars(buf, buf + sizeof buf, x);
    out.append(buf, r.ptr);
}

// The longest value, the lowest 64-bit one, takes 20 characters with its sign, so the buffer is
// large enough.
void CanonicalWriter::integer(int, std::int64_t x) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, x);
    out.append(buf, r.ptr);
}

// Not escaped, so it is for the fixed names of enum cases; free text goes through text().
void CanonicalWriter::name(int, std::string_view s) {
    out += '"';
    out += s;
    out += '"';
}

// The same text as uuidToText, without going through QString.
void CanonicalWriter::identifier(int, const QUuid& id) {
    static constexpr char hex[] = "0123456789ABCDEF";
    char buf[38];
    char* p = buf;
    *p++ = '"';
    // Writes the highest digit first and pads with zeros: put(0x1A, 4) gives 001A.
    const auto put = [&p](std::uint64_t v, int digits) {
        for (int i = digits - 1; i >= 0; --i) *p++ = hex[(v >> (4 * i)) & 0xF];
    };
    put(id.data1, 8);
    *p++ = '-';
    put(id.data2, 4);
    *p++ = '-';
    put(id.data3, 4);
    *p++ = '-';
    // The fourth group is the first two bytes of data4 joined into one number; the other six bytes
    // make the last group of twelve digits.
    put((std::uint64_t{id.data4[0]} << 8) | id.data4[1], 4);
    *p++ = '-';
    for (int i = 2; i < 8; ++i) put(id.data4[i], 2);
    *p++ = '"';
    out.append(buf, p);
}

void CanonicalWriter::rgba(int, const RGBA& c) {
    begin('{');
    number(key("a"), c.a);
    number(key("b"), c.b);
    number(key("g"), c.g);
    number(key("r"), c.r);
    end('}');
}

// On one line, as the general writer lays out a list of numbers.
void CanonicalWriter::point(double x, double y) {
    out += '[';
    number(x);
    out += pretty_ ? ", " : ",";
    number(y);
    out += ']';
}

// Does not go through item(), which would break the line before each number: the pretty form is
// [0.25, 0.1] and the compact one [0.25,0.1].
void CanonicalWriter::numbers(const std::vector<double>& xs) {
    out += '[';
    for (std::size_t i = 0; i < xs.size(); ++i) {
        if (i != 0) out += pretty_ ? ", " : ",";
        number(xs[i]);
    }
    out += ']';
}

// `f` writes only the element itself; the comma and the line break before it come from item().
template <class T, class F>
void CanonicalWriter::list(int, const std::vector<T>& items, F&& f) {
    begin('[');
    for (const T& x : items) {
        item();
        f(x);
    }
    end(']');
}

template <class T, class F>
void CanonicalWriter::map(const std::map<std::string, T>& entries, F&& f) {
    begin('{');
    for (const auto& [k, v] : entries) {
        quotedKey(k);
        f(v);
    }
    end('}');
}

// Where one key begins another, the shorter one comes first: glow before glowSize, tint before
// tintAmount.
void CanonicalWriter::look(int, const ScreenLook& l) {
    begin('{');
    number(key("afterglow"), l.afterglow);
    number(key("core"), l.core);
    number(key("curve"), l.curve);
    number(key("fadeTo"), l.fadeTo);
    number(key("flicker"), l.flicker);
    number(key("glow"), l.glow);
    number(key("glowSize"), l.glowSize);
    number(key("grain"), l.grain);
    number(key("grainSize"), l.grainSize);
    boolean(key("on"), l.on);
    number(key("scanlines"), l.scanlines);
    name(key("tint"), toString(l.tint));
    number(key("tintAmount"), l.tintAmount);
    number(key("vignette"), l.vignette);
    end('}');
}

void CanonicalWriter::band(const AudioBand& b) {
    begin('{');
    number(key("attack"), b.attack);
    number(key("floor"), b.floor);
    number(key("gain"), b.gain);
    number(key("high"), b.high);
    identifier(key("id"), b.id);
    number(key("low"), b.low);
    text(key("name"), b.name);
    number(key("release"), b.release);
    end('}');
}

void CanonicalWriter::link(const AudioLink& l) {
    begin('{');
    number(key("amount"), l.amount);
    identifier(key("band"), l.band);
    identifier(key("id"), l.id);
    // A link without a layer leaves the key out; no null is written. The other optional members
    // are treated the same way.
    if (l.layer) identifier(key("layer"), *l.layer);
    text(key("param"), l.param);
    end('}');
}

void CanonicalWriter::keyframe(const Keyframe& k) {
    begin('{');
    if (k.bez) {
        key("bez");
        numbers(*k.bez);
    }
    name(key("ease"), toString(k.ease));
    identifier(key("id"), k.id);
    if (k.rgba) rgba(key("rgba"), *k.rgba);
    number(key("time"), k.time);
    number(key("value"), k.value);
    end('}');
}

// The type picks the JSON form at compile time. What is not listed is written as a name, so a new
// field type needs either a branch here or a toString.
template <class T>
void CanonicalWriter::value(const T& x) {
    if constexpr (std::is_same_v<T, bool>) boolean(0, x);
    else if constexpr (std::is_same_v<T, double>) number(x);
    else if constexpr (std::is_same_v<T, QString>) text(0, x);
    else if constexpr (std::is_same_v<T, QUuid>) identifier(0, x);
    else if constexpr (std::is_same_v<T, RGBA>) rgba(0, x);
    else if constexpr (std::is_same_v<T, KeyTrack>) list(0, x, [this](const Keyframe& k) { keyframe(k); });
    else if constexpr (std::is_same_v<T, Point>) point(x.x, x.y);
    else if constexpr (std::is_same_v<T, std::vector<double>>) numbers(x);
    else name(0, toString(x));
}

// Serves records and contents alike: the field table gives each key and reaches its value, and the
// field's kind or type decides how it is laid out.
template <class Layer>
void CanonicalWriter::layer(const Layer& l) {
    begin('{');
    forEachLayerFieldByKey([&](const auto& f) {
        using Field = std::remove_cvref_t<decltype(f)>;
        key(f.key);
        const auto& v = f.of(l);
        if constexpr (Field::kind == LayerFieldKind::paramMap) {
            begin('{');
            entries(v, [&](std::string_view k, const auto& x) {
                quotedKey(k);
                value(x);
            });
            end('}');
        } else if constexpr (Field::kind == LayerFieldKind::path) {
            begin('[');
            for (const auto& entry : entriesOf(v)) {
                item();
                // A record's entry of two numbers and a content's point come out the same, as in
                // [1, 2].
                value(entry);
            }
            end(']');
        } else if constexpr (std::is_same_v<std::remove_cvref_t<decltype(v)>, QString>) {
            // The name, the layer's only text.
            if (elideName_) {
                // The offset of the opening quote in `out`; the empty name takes two characters
                // from there. isCanonicalLayerText relies on both.
                nameAt_ = out.size();
                out += "\"\"";
            } else {
                value(v);
            }
        } else {
            value(v);
        }
    });
    end('}');
}

// --- Records -----------------------------------------------------------------------------

void CanonicalWriter::projectHead(const ProjectData& p) {
    // Leaves the object open and ends right after the "layers" key: a list must come next, then
    // projectTail on the same writer.
    begin('{');
    if (p.audioOffset) number(key("audioOffset"), *p.audioOffset);
    if (p.audioPath) text(key("audioPath"), *p.audioPath);
    if (p.background) rgba(key("background"), *p.background);
    if (p.bands) list(key("bands"), *p.bands, [this](const AudioBand& b) { band(b); });
    if (p.canvasH) integer(key("canvasH"), *p.canvasH);
    if (p.canvasW) integer(key("canvasW"), *p.canvasW);
    number(key("duration"), p.duration);
    if (p.exportCodec) name(key("exportCodec"), toString(*p.exportCodec));
    integer(key("exportFPS"), p.exportFPS);
    boolean(key("exportProRes"), p.exportProRes);
    integer(key("exportResolution"), p.exportResolution);
    if (p.exportScale) number(key("exportScale"), *p.exportScale);
    key("layers");
}

void CanonicalWriter::projectTail(const ProjectData& p) {
    // The object already holds members from projectHead, so the first one written here starts with
    // a comma.
    if (p.links) list(key("links"), *p.links, [this](const AudioLink& l) { link(l); });
    if (p.look) look(key("look"), *p.look);
    boolean(key("loop"), p.loop);
    list(key("markers"), p.markers, [this](const Marker& m) {
        begin('{');
        identifier(key("id"), m.id);
        number(key("time"), m.time);
        end('}');
    });
    if (p.nodePositions) {
        key("nodePositions");
        map(*p.nodePositions, [this](const Point& pt) { point(pt.x, pt.y); });
    }
    integer(key("version"), p.version);
    end('}');
}

void CanonicalWriter::project(const ProjectData& p) {
    projectHead(p);
    // The key is already out, written by projectHead, so the unused argument is a bare 0.
    list(0, p.layers, [this](const LayerData& l) { layer(l); });
    projectTail(p);
}

// Writes one layer as it looks inside a project: its members indented by six spaces, its closing
// brace by four. No comma or line break goes before the opening brace; whoever joins the layers
// adds them.
void CanonicalWriter::layerInProject(const LayerContent& l) {
    // Inside the project's object and its list of layers, both holding entries already.
    open_.assign(2, true);
    layer(l);
    open_.clear();
}

void CanonicalWriter::layerInProject(const LayerData& l) {
    open_.assign(2, true);
    layer(l);
    open_.clear();
}

// Ends after the "project" key, so the project's text must follow, then sessionTail.
void CanonicalWriter::sessionHead(const SessionData& s) {
    begin('{');
    boolean(key("dirty"), s.dirty);
    if (s.filePath) text(key("filePath"), *s.filePath);
    key("project");
}

void CanonicalWriter::sessionTail(const SessionData& s) {
    number(key("time"), s.time);
    end('}');
}

void CanonicalWriter::session(const SessionData& s) {
    sessionHead(s);
    project(s.project);
    sessionTail(s);
}

// --- Pieces ------------------------------------------------------------------------------

bool writeProjectFields(const ProjectData& fields, std::string& head, std::string& tail) {
    // One writer does both halves, as `open_` has to carry over: that gives the tail its leading
    // comma and its indentation. The list of layers belongs between the two.
    CanonicalWriter w(JsonStyle::pretty);
    w.projectHead(fields);
    head = std::move(w.out);
    // A moved-from string has no promised content, so it is emptied before the tail is written.
    w.out.clear();
    w.projectTail(fields);
    tail = std::move(w.out);
    return w.ok;
}

// Gives no text when a number is not finite or a text cannot be encoded. A `sizeHint` other than 0
// replaces the estimate, and only affects how much is reserved.
std::optional<std::string> writeLayer(const LayerContent& layer, std::size_t sizeHint) {
    CanonicalWriter w(JsonStyle::pretty);
    // Room for what the layer will most likely take, so the text grows at most once: a
    // line of two numbers a point, a few lines a key.
    if (sizeHint == 0) {
        // A path of 1000 points and 10 keys give 4096 + 48000 + 3200 = 55296; with the spare
        // eighth below, 62208 bytes are reserved.
        sizeHint = 4096;
        forEachLayerField([&](const auto& f) {
            using T = std::remove_cvref_t<decltype(f.of(layer))>;
            if constexpr (std::is_same_v<T, SharedPoints>) sizeHint += f.of(layer)->size() * 48;
            else if constexpr (std::is_same_v<T, ParamMap<KeyTrack>>)
                f.of(layer).forEach([&](Param, const KeyTrack& keys) { sizeHint += keys.size() * 320; });
        });
    }
    w.out.reserve(sizeHint + sizeHint / 8);
    w.layerInProject(layer);
    if (!w.ok) return std::nullopt;
    return std::move(w.out);
}

// Writes the layer afresh and compares the bytes. `scratch` lends its storage and gets it back on
// both ways out, so a caller checking many layers can reuse one buffer; its content does not
// matter. With `nameAt`, the name itself is not compared.
bool isCanonicalLayerText(const LayerData& layer, std::string_view text, std::string& scratch,
                          std::optional<std::pair<std::size_t, std::size_t>> nameAt) {
    CanonicalWriter w(JsonStyle::pretty);
    w.out = std::move(scratch);
    w.out.clear();
    if (nameAt) {
        // The text around the name, compared with the layer written with an empty name.
        const auto [begin, end] = *nameAt;
        // `nameAt` runs from the name's opening quote to just past its closing one, since the two
        // quotes written here stand for that whole range. In a text of 1000 bytes with the name at
        // 100 to 112, the layer written this way has to take 990.
        w.elideName_ = true;
        w.out.reserve(text.size() - (end - begin) + 2);
        w.layerInProject(layer);
        const std::string_view written = w.out;
        // The bounds are tested before the substr calls, which throw when they start past the end.
        const bool same = w.ok && begin <= end && end <= text.size() && written.size() >= w.nameAt_ + 2 &&
                          text.substr(0, begin) == written.substr(0, w.nameAt_) &&
                          text.substr(end) == written.substr(w.nameAt_ + 2);
        // Only after the comparison, as `written` looks into this string.
        scratch = std::move(w.out);
        return same;
    }
    w.out.reserve(text.size());
    w.layerInProject(layer);
    const bool same = w.ok && w.out == text;
    scratch = std::move(w.out);
    return same;
}

// Drops the spaces and line breaks outside strings, so that { "a" : [1, 2] } becomes {"a":[1,2]}.
// Long runs are not copied but point into `pretty`, which must therefore outlive this object.
CompactText::CompactText(std::string_view pretty) : pretty_(pretty.data()) {
    // Runs at least this long stay where they are.
    constexpr std::size_t kViewed = 64 * 1024;
    const auto keep = [&](std::size_t at, std::size_t size) {
        if (size == 0) return;
        size_ += size;
        if (size >= kViewed) {
            parts_.push_back({at, size, true});
            return;
        }
        // Short runs next to each other share one part; a new one starts only at the beginning or
        // after a viewed run. Parts hold offsets, as `own_` may move when it grows.
        if (parts_.empty() || parts_.back().viewed) parts_.push_back({own_.size(), 0, false});
        parts_.back().size += size;
        own_.append(pretty.data() + at, size);
    };
    own_.reserve(std::min(pretty.size(), kViewed));
    std::size_t i = 0;
    const std::size_t n = pretty.size();
    while (i < n) {
        // A run without white space or strings is kept whole.
        std::size_t j = i;
        while (j < n && pretty[j] != ' ' && pretty[j] != '\n' && pretty[j] != '"') ++j;
        keep(i, j - i);
        i = j;
        if (i == n) break;
        // A space or line break between runs: skipped without being kept.
        if (pretty[i] != '"') {
            ++i;
            continue;
        }
        // A string, escapes and all, up to its closing quote: the first quote after an
        // even number of backslashes.
        j = i + 1;
        // In "a\"b" the quote after the backslash has one before it, an odd number, so the search
        // goes on; the last quote has none and closes the string.
        for (;;) {
            const auto* quote = static_cast<const char*>(std::memchr(pretty.data() + j, '"', n - j));
            // Without a closing quote the string is taken to run to the last character.
            j = quote == nullptr ? n - 1 : static_cast<std::size_t>(quote - pretty.data());
            std::size_t backslashes = 0;
            while (backslashes < j - i - 1 && pretty[j - 1 - backslashes] == '\\') ++backslashes;
            if (quote == nullptr || backslashes % 2 == 0) break;
            ++j;
        }
        keep(i, j + 1 - i);
        i = j + 1;
    }
}

// Adds to what `pieces` already holds. Joined in order the views give the compact text; they point
// into this object and the pretty text, so both must stay unchanged while the views are used.
void CompactText::appendPieces(std::vector<std::string_view>& pieces) const {
    for (const Part& p : parts_) pieces.emplace_back((p.viewed ? pretty_ : own_.data()) + p.at, p.size);
}

// The project in `s` is not read. `before` ends with "project": and `after` starts with the comma
// before "time", so a compact project text fits between them.
bool writeSessionAround(const SessionData& s, std::string& before, std::string& after) {
    CanonicalWriter w(JsonStyle::compact);
    w.sessionHead(s);
    before = std::move(w.out);
    w.out.clear();
    w.sessionTail(s);
    after = std::move(w.out);
    return w.ok;
}

} // namespace orvane
