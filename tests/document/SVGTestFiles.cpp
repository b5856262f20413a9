/*
 * Builds SVG input for the import tests in memory, as plain markup or packed as gzip, and measures
 * the extent of polylines.
 */
#include "SVGTestFiles.h"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace orvane::testing {

QByteArray svgDocument(const std::string& body) {
    return QByteArray::fromStdString("<svg xmlns=\"http://www.w3.org/2000/svg\" "
                                     "xmlns:xlink=\"http://www.w3.org/1999/xlink\">" +
                                     body + "</svg>");
}

QByteArray gzipped(const QByteArray& bytes) {
    z_stream z{};
    // Adding 16 to the window bits selects the gzip wrapper, whose last eight bytes are the CRC
    // and then the length.
    if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    // The bound, valid only after the init, leaves room for the whole stream, so one Z_FINISH call
    // completes it.
    QByteArray out(static_cast<qsizetype>(deflateBound(&z, static_cast<uLong>(bytes.size()))), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&z, Z_FINISH);
    out.resize(static_cast<qsizetype>(z.total_out));
    deflateEnd(&z);
    // Checked after deflateEnd, so a failure does not leak zlib's state.
    if (result != Z_STREAM_END) throw std::runtime_error("deflate");
    return out;
}

Box boxOf(const SVGLoader::Polyline& line) {
    // Inverted infinities let the first point set all four sides; an empty line keeps them, giving
    // a width of minus infinity.
    Box b{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
          -std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    for (const SVGLoader::PointF& p : line) {
        b.left = std::min(b.left, double{p.x});
        b.right = std::max(b.right, double{p.x});
        b.top = std::min(b.top, double{p.y});
        b.bottom = std::max(b.bottom, double{p.y});
    }
    return b;
}

} // namespace orvane::testing
