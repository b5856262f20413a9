#pragma once
// The listening copy of a loaded sound: its interleaved 16-bit samples, written once while
// the sound is decoded, then read by the player from wherever it starts.
//
// A short sound stays in memory. A long one goes to a temporary file that has no name (it
// is gone with its last descriptor, however the program ends): ten minutes of stereo are a
// hundred megabytes the player reads a few kilobytes at a time, and in a file they are
// pages the system caches while memory allows and can drop under pressure, not memory the
// program holds. The file lies on a disk: in the user's cache folder, else in a temporary
// folder that is not itself kept in memory (as the usual one often is), since a file there
// would be the same memory under another name. When there is no such folder, or no file
// can be made or written there (a full disk), the copy stays in memory as a whole.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

namespace orvane {

class ListeningCopy {
public:
    // A copy of `samples`, in memory.
    static std::shared_ptr<const ListeningCopy> inMemory(std::vector<std::int16_t> samples);
    ~ListeningCopy();
    ListeningCopy(const ListeningCopy&) = delete;
    ListeningCopy& operator=(const ListeningCopy&) = delete;

    std::int64_t samples() const { return samples_; }
    bool empty() const { return samples_ == 0; }
    // Whether the samples lie in a file rather than in memory.
    bool inFile() const { return fd_ >= 0; }
    // Copies the samples from `at` on, at most `count`, to `out`: how many it copied, fewer
    // at the end and 0 past it (or when the file cannot be read). Any thread.
    std::int64_t read(std::int64_t at, std::int16_t* out, std::int64_t count) const;

private:
    friend class ListeningCopyWriter;
    ListeningCopy() = default;

    std::vector<std::int16_t> memory_;
    int fd_ = -1;
    std::int64_t samples_ = 0;
};

// Gathers a listening copy as it is decoded.
class ListeningCopyWriter {
public:
    // Samples kept in memory before the copy moves to a file: 4 MiB, 22 s of 48 kHz stereo.
    static constexpr std::int64_t kMemorySamples = std::int64_t{2} << 20;

    // `expectedSamples` sizes the memory reserved (0: unknown). `folder` is where the file
    // is made when it lies on a disk (empty: defaultFolder()).
    explicit ListeningCopyWriter(std::int64_t expectedSamples = 0, std::int64_t memorySamples = kMemorySamples,
                                 const QString& folder = {});
    ~ListeningCopyWriter();
    ListeningCopyWriter(const ListeningCopyWriter&) = delete;
    ListeningCopyWriter& operator=(const ListeningCopyWriter&) = delete;

    // The next `count` samples. Throws bad_alloc when memory runs out.
    void append(const std::int16_t* samples, std::int64_t count);
    std::int64_t samples() const { return samples_; }
    // The copy of everything appended; none when a file that could no longer be written
    // could not be read back either (the sound then keeps time silently). Once only.
    std::shared_ptr<const ListeningCopy> finish();

    // The folder the files go to by default: of the user's cache folder, the temporary
    // folder and /var/tmp, the first that lies on a disk (a private folder of this program's
    // in it); empty when none does.
    static QString defaultFolder();
    // The first of `candidates` that lies on a disk, not in memory (tmpfs, ramfs), made
    // private to the user when missing; empty when none can be.
    static QString diskFolder(const QStringList& candidates);

private:
    void moveToFile();
    bool flush();
    void backToMemory();

    std::int64_t memorySamples_;
    QString folder_;
    std::vector<std::int16_t> memory_; // the copy while it is in memory, else what waits to be written
    int fd_ = -1;
    std::int64_t written_ = 0; // samples in the file
    std::int64_t samples_ = 0;
    bool fileRefused_ = false;
    bool broken_ = false;
};

} // namespace orvane
