#include "Terminal.h"

#include <cstdio>

namespace orvane {

namespace {

void writeLine(std::FILE* stream, const std::string& line) {
    std::string out = line;
    out += '\n';
    std::fwrite(out.data(), 1, out.size(), stream);
    std::fflush(stream);
}

} // namespace

void printLine(const std::string& line) { writeLine(stdout, line); }

void printErrorLine(const std::string& line) { writeLine(stderr, line); }

} // namespace orvane
