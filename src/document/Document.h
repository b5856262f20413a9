#pragma once
// The project file: the plain coding records of a project (ProjectData, LayerData) and
// of the session file (SessionData), their canonical encoding and their strict decoding.
//
// The records are kept apart from the observable model objects; Snapshot.h copies the
// live project into a ProjectData and applies one back. The same encoding is the unit
// of the project file, of every undo step and of the project inside the session file.
//
// Decoding is strict and names the faulty key path ("layers[1].clipEase: expected one of
// ..."). What a file can make the program do is bounded: the text size (256 MB), the
// nesting depth and the length of every list and map; and the text is checked and read
// straight into the records in one pass, never into a tree of it, so the memory a file
// takes stays near that of its records. The same bounds hold for writing: a project that
// could not be read back is refused before anything is written (readBackProblem,
// ProjectText.h).

#include "document/Json.h"
#include "document/LayerRecord.h"
#include "model/Animation.h"
#include "model/AudioRecords.h"
#include "model/CanvasPresets.h"
#include "model/Enums.h"
#include "model/Geometry.h"
#include "model/ProjectModel.h"
#include "model/ScreenLook.h"

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// The format version written into every file. Reading does not interpret it.
inline constexpr std::int64_t kProjectFormatVersion = 2;

// The largest project or session text that is read, and so the largest that is written.
inline constexpr std::size_t kMaxProjectFileBytes = std::size_t{256} << 20; // 256 MB

// The bound in force: kMaxProjectFileBytes unless lowered (tests lower it to see what
// happens above it without making texts of hundreds of megabytes). 0 restores it.
std::size_t projectTextLimit();
void setProjectTextLimit(std::size_t bytes);

// Bounds on the lists and maps of a file, checked before anything is built from them.
// They lie far beyond what the editor makes; only a broken or hostile file reaches them.
inline constexpr std::size_t kMaxFileLayers = 10'000;
inline constexpr std::size_t kMaxFileKeysPerTrack = 100'000;
inline constexpr std::size_t kMaxFilePathPoints = 1'000'000;
inline constexpr std::size_t kMaxFileMarkers = 100'000;
inline constexpr std::size_t kMaxFileBands = 10'000;
inline constexpr std::size_t kMaxFileLinks = 100'000;
inline constexpr std::size_t kMaxFileNodePositions = 100'000;
inline constexpr std::size_t kMaxFileParamEntries = 1'000; // entries of one parameter map
inline constexpr std::size_t kMaxFileHandles = 1'000;      // numbers of one `bez` list
inline constexpr std::size_t kMaxFilePointNumbers = 64;    // numbers of one path entry

// One layer as a file holds it. Parameter maps are keyed by text: a file may hold keys
// that are not parameter names; applying the record drops them. Each path entry should be
// [x, y]; entries of another length are read and kept here, and dropped when the record
// is applied.
struct LayerData : LayerRecord<ByName, std::vector<std::vector<double>>> {
    friend bool operator==(const LayerData&, const LayerData&) = default;
};

// A whole project. The optional fields are absent in files of older versions; applying
// the record gives each its documented value.
struct ProjectData {
    std::int64_t version = kProjectFormatVersion;
    double duration = 10;
    bool loop = false;
    std::vector<Marker> markers;
    std::int64_t exportResolution = 1080;
    std::int64_t exportFPS = 30;
    bool exportProRes = false;
    std::optional<QString> audioPath;
    std::vector<LayerData> layers;
    std::optional<std::int64_t> canvasW;
    std::optional<std::int64_t> canvasH;
    std::optional<RGBA> background;
    std::optional<ScreenLook> look;
    std::optional<double> exportScale;
    std::optional<VideoCodec> exportCodec;
    std::optional<std::vector<AudioBand>> bands;
    std::optional<std::vector<AudioLink>> links;
    std::optional<std::map<std::string, Point>> nodePositions;
    std::optional<double> audioOffset;

    friend bool operator==(const ProjectData&, const ProjectData&) = default;
};

// The session file: the project, its file, its dirty flag and its playhead.
struct SessionData {
    ProjectData project;
    std::optional<QString> filePath;
    bool dirty = false;
    double time = 0;

    friend bool operator==(const SessionData&, const SessionData&) = default;
};

// --- Mapping to and from JSON values ----------------------------------------------

JsonValue projectToJson(const ProjectData& p);
JsonValue sessionToJson(const SessionData& s);

// --- Bytes ------------------------------------------------------------------------

// The canonical encoding of a project: keys in byte order at every depth, pretty
// printed, doubles as their shortest round-trip text, identifiers in upper case. Equal
// records give identical bytes. Empty when the record holds a number JSON cannot
// represent (NaN, infinity); encodeProjectChecked then says where.
std::string encodeProject(const ProjectData& p);
JsonEncoded encodeProjectChecked(const ProjectData& p);

// The session encoding: compact, same key order.
JsonEncoded encodeSession(const SessionData& s);

// Strict, bounded decoding of a whole text (at most projectTextLimit() bytes); the record or
// one message naming the key path of the first fault found.
JsonDecoded<ProjectData> decodeProject(std::string_view text);
JsonDecoded<SessionData> decodeSession(std::string_view text);

// Reads and decodes a file (a regular file of at most projectTextLimit() bytes).
JsonDecoded<ProjectData> readProjectFile(const QString& path);
JsonDecoded<SessionData> readSessionFile(const QString& path);

// Where one layer's object stands in a project file's text, and whether that text is
// exactly the canonical text of the layer that applying the record makes (laid out as
// the writer lays it out, nothing that applying drops or fills in): the undo history can
// then start from the file's own bytes instead of writing the layer again.
struct LayerPiece;
class CompactText;
struct LayerTextSpan {
    std::size_t begin = 0;
    std::size_t end = 0;
    bool canonical = false;
    // For a canonical text: the layer's piece of the encoding (ProjectText.h), its text a
    // view into the file's bytes, made by the read (beside the window when the read is):
    // making the file the project then only checks each piece against its layer. With
    // it, the piece's compact text (CanonicalWriter.h), which the first session written
    // after the opening would make otherwise.
    std::shared_ptr<const LayerPiece> piece;
    std::shared_ptr<const CompactText> compact;
};

// A project file as opened: its record, its bytes and where each layer stands in them.
// A layer that has a piece (see LayerTextSpan) is an empty record in `data.layers`: its
// piece's content is what it applies (makeLayers, LayerContent.h, makes the layers).
struct ProjectFileText {
    ProjectData data;
    std::shared_ptr<const QByteArray> bytes;
    std::vector<LayerTextSpan> layers;
};
JsonDecoded<ProjectFileText> readProjectFileText(const QString& path);
// The same for a reading on a thread of its own: the size bound in force is given (it is
// the window's to change), and the reading gives up once `cancel` is set.
JsonDecoded<ProjectFileText> readProjectFileText(const QString& path, std::size_t limit,
                                                 const std::atomic<bool>* cancel);

} // namespace orvane
