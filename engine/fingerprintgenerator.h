#pragma once

// Structural fingerprints: a SHA-256 digest over the names and sizes of
// everything below a folder, built bottom-up from the children's digests.

#include "analysisrecords.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

namespace qv {

class FingerprintGenerator {
public:
    FingerprintGenerator() = delete;

    // The text that stands for a folder with neither files nor subfolders.
    static QString emptyFolderFingerprint();

    // Hashes one "F:name:size" line per direct file (sorted by name), then one
    // "D:name:fingerprint" line per direct subfolder (sorted by name).
    static QString generateMerkleFingerprint(const QList<FileItem> &files,
                                             const QList<QPair<QString, QString>> &subfolders);

    // The same fingerprint for a folder whose direct files are held in a map.
    static QString merkleFingerprintOfFileMap(const QHash<QString, FileItem> &files,
                                             const QList<QPair<QString, QString>> &subfolders);

    // Flat variant over a file map: one "name:size" line per key, sorted.
    static QString generateFingerprint(const QHash<QString, FileItem> &files);
};

} // namespace qv
