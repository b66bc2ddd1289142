#pragma once

// SHA-256 texts of file contents: a cheap sample of at most two blocks to tell
// apart files of equal size, and the full content.

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <optional>

namespace qv {

// Files are opened without following a link and without waiting, and only a
// regular file is read; anything else counts as a file that cannot be opened.
class FileHasher {
public:
    // "empty-file" for a recorded size of 0 or less (the file is not opened);
    // otherwise the digest of the size text, the first block and, above two
    // blocks, the block that ends at the recorded size. Absent when the file
    // cannot be opened.
    static std::optional<QString> computeSampleHash(const QString &filePath, qint64 recordedSize);

    // Digest of the whole content; absent when the file cannot be opened or
    // read, or when `cancelled` is raised before any read.
    static std::optional<QString> computeFullHash(const QString &filePath,
                                                  const std::atomic<bool> *cancelled = nullptr);

    static constexpr qint64 kSampleBlockSize = 8192;
    static constexpr qint64 kFullHashBufferSize = 65536;
};

} // namespace qv
