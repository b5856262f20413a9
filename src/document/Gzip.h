#pragma once
// Reading gzip data (an .svgz file) with a bound on what it unpacks to, so a small file
// cannot make the program hold gigabytes.

#include <QByteArray>
#include <QString>

#include <cstddef>

namespace orvane {

// Whether `bytes` start as gzip data does.
bool looksGzipped(const QByteArray& bytes);

struct Gunzipped {
    enum class Status { ok, damaged, tooLarge };
    Status status = Status::ok;
    QByteArray data;  // the unpacked bytes when ok
    QString detail;   // what is wrong with damaged data
};

// The unpacked bytes of gzip data (its members one after another), or why there are
// none: damaged data, or more than `maxBytes` unpacked (the unpacking stops there).
Gunzipped gunzipBounded(const QByteArray& bytes, std::size_t maxBytes);

} // namespace orvane
