#pragma once
// What each fuzz target does with one input. The libFuzzer targets call these, and the
// test suite replays every corpus file and regression case through them, so a case
// found once is checked on every build.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace orvane::fuzz {

// Decodes the bytes as a project file; a record that decodes is applied to a project,
// snapshotted and encoded again, and what the program writes must read back. The pull
// reader must take the bytes as JSON exactly when validateJson does.
void projectInput(const std::uint8_t* data, std::size_t size);

// Whether the pull reader takes `text` as one JSON value and nothing after it but white
// space.
bool pullReaderAccepts(std::string_view text);

// Imports the bytes as an SVG guide (gzip data unpacked first, as from an .svgz file)
// and applies it to a layer; also reads them as path data and as a transform.
void svgInput(const std::uint8_t* data, std::size_t size);

// Writes the bytes to a private temporary file and loads it as a sound track (no output
// device).
void soundInput(const std::uint8_t* data, std::size_t size);

} // namespace orvane::fuzz
