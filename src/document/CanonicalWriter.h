#pragma once
// The canonical text written straight from the records, without building a JSON value
// first. It gives exactly the bytes of encodeJson(projectToJson(...)) (a test holds the
// two together): keys in byte order (each record's keys are listed in that order), the
// same layout, numbers and escapes. It stops at the first value it cannot write; the
// caller then asks the general writer where that value is.
//
// Besides whole projects and sessions it writes the pieces a project's text is put
// together from (ProjectText): the project's own fields before and after its list of
// layers, and each layer as it stands in that list, so a layer's text does not depend on
// where the layer is.

#include "document/Document.h"
#include "document/LayerContent.h"

#include <optional>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

class CanonicalWriter {
public:
    explicit CanonicalWriter(JsonStyle style) : pretty_(style == JsonStyle::pretty) {}

    std::string out;
    bool ok = true;

    void project(const ProjectData& p);
    void session(const SessionData& s);

    // A project's text in pieces: `head` from its opening brace through the key of its
    // list of layers, `tail` from after that list through its closing brace. Call head
    // first; tail reuses the state it left.
    void projectHead(const ProjectData& p);
    void projectTail(const ProjectData& p);
    // One layer as an element of a project's list of layers (opening to closing brace).
    void layerInProject(const LayerContent& l);
    void layerInProject(const LayerData& l);
    // A session's text around its project, as head and tail around a project.
    void sessionHead(const SessionData& s);
    void sessionTail(const SessionData& s);

private:
    friend bool isCanonicalLayerText(const LayerData&, std::string_view, std::string&,
                                     std::optional<std::pair<std::size_t, std::size_t>>);

    // Open containers: whether each has had a member yet.
    std::vector<char> open_;
    bool pretty_;
    // A layer's name is left out (written as "") and where it would stand noted.
    bool elideName_ = false;
    std::size_t nameAt_ = 0;

    void newline();
    void begin(char c);
    void end(char c);
    void item();
    int key(std::string_view k);
    void quotedKey(std::string_view k);
    bool appendString(std::string_view s);
    void number(double x);
    void number(int, double x) { number(x); }
    void integer(int, std::int64_t x);
    void boolean(int, bool b) { out += b ? "true" : "false"; }
    void name(int, std::string_view s);
    void text(int, std::string_view s) { appendString(s); }
    void text(int, const QString& s);
    void identifier(int, const QUuid& id);
    void rgba(int, const RGBA& c);
    void point(double x, double y);
    void numbers(const std::vector<double>& xs);
    void look(int, const ScreenLook& l);
    void band(const AudioBand& b);
    void link(const AudioLink& l);
    void keyframe(const Keyframe& k);
    // One value of a layer's field, or of an entry of its maps or its path, by its type.
    template <class T>
    void value(const T& x);
    template <class Layer>
    void layer(const Layer& l);
    template <class T, class F>
    void list(int, const std::vector<T>& items, F&& f);
    template <class T, class F>
    void map(const std::map<std::string, T>& entries, F&& f);
};

// The pieces of a project's text: its own fields around the list of layers, and one
// layer. False when a value cannot be written (a number that is not finite, a string
// that is not UTF-8).
bool writeProjectFields(const ProjectData& fields, std::string& head, std::string& tail);
// `sizeHint`: about how long the text will be (the layer's text before a change).
std::optional<std::string> writeLayer(const LayerContent& layer, std::size_t sizeHint = 0);

// Whether `text` is byte for byte the canonical text of `layer` as an element of a
// project's list of layers. `scratch` holds the written text (reused between calls).
// `nameAt`, when given, is where the layer's name stands in `text` ([begin, end), quotes
// included) written as it is, without escapes, which is how the writer writes it: only
// the text around it is compared.
bool isCanonicalLayerText(const LayerData& layer, std::string_view text, std::string& scratch,
                          std::optional<std::pair<std::size_t, std::size_t>> nameAt = std::nullopt);

// The compact form of a canonical pretty text or of a piece of one: the white space
// outside strings left out. It is held as the pieces it is written from: the short runs
// copied one after another, a long run (a text megabytes long) left where it stands in
// `pretty`, which must outlive it. So a text of hundreds of megabytes is neither copied
// nor kept twice.
class CompactText {
public:
    CompactText() = default;
    explicit CompactText(std::string_view pretty);

    std::size_t size() const { return size_; }
    // Appends its pieces to `pieces`, in order.
    void appendPieces(std::vector<std::string_view>& pieces) const;

private:
    struct Part {
        std::size_t at; // in `own_`, or in the pretty text when viewed
        std::size_t size;
        bool viewed;
    };
    const char* pretty_ = nullptr;
    std::string own_;
    std::vector<Part> parts_;
    std::size_t size_ = 0;
};

// The compact session text around its project: `{"dirty":…,"filePath":…,"project":` and
// `,"time":…}`. False when the time is not finite or the path not UTF-8.
bool writeSessionAround(const SessionData& session, std::string& before, std::string& after);

} // namespace orvane
