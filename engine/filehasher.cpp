#include "filehasher.h"

#include "platform/platform.h"

#include <QByteArray>

#include <memory>

namespace qv {

namespace {

// Scanned files are read where they lie: a link put there since the scan is
// not followed, and a FIFO or device is not read, so no hash ever waits.
bool openScannedFile(platform::RegularFileReader &file, const QString &filePath)
{
    return file.open(filePath, platform::RegularFileReader::Links::Refuse)
        == platform::RegularFileReader::Opening::Opened;
}

} // namespace

std::optional<QString> FileHasher::computeSampleHash(const QString &filePath, qint64 recordedSize)
{
    if (recordedSize <= 0)
        return QStringLiteral("empty-file");
    platform::RegularFileReader file;
    if (!openScannedFile(file, filePath))
        return std::nullopt;

    platform::Sha256Hasher hasher;
    const QByteArray sizeText = QByteArray::number(recordedSize) + ':';
    hasher.update(sizeText.constData(), std::size_t(sizeText.size()));

    char block[kSampleBlockSize];
    const qint64 headRead = file.read(block, kSampleBlockSize);
    if (headRead > 0)
        hasher.update(block, std::size_t(headRead));
    // Files of up to two blocks contribute their head only.
    if (recordedSize > 2 * kSampleBlockSize) {
        const qint64 tailRead = file.readAt(recordedSize - kSampleBlockSize, block, kSampleBlockSize);
        if (tailRead > 0)
            hasher.update(block, std::size_t(tailRead));
    }
    return hasher.finalizeHex();
}

std::optional<QString> FileHasher::computeFullHash(const QString &filePath, const std::atomic<bool> *cancelled)
{
    platform::RegularFileReader file;
    if (!openScannedFile(file, filePath))
        return std::nullopt;
    platform::adviseSequentialRead(file.descriptor());

    platform::Sha256Hasher hasher;
    const std::unique_ptr<char[]> buffer(new char[kFullHashBufferSize]);
    qint64 lastRead = 0;
    for (;;) {
        if (cancelled && cancelled->load(std::memory_order_relaxed))
            return std::nullopt;
        lastRead = file.read(buffer.get(), kFullHashBufferSize);
        if (lastRead < 1)
            break;
        hasher.update(buffer.get(), std::size_t(lastRead));
    }
    if (lastRead < 0)
        return std::nullopt;
    return hasher.finalizeHex();
}

} // namespace qv
