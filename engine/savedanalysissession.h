#pragma once

// A finished analysis as it is stored in a session file: inputs, settings,
// totals, every match and scanned folder, and the staged action per match.

#include "analysisrecords.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace qv {

struct SavedAnalysisSession {
    int version = 1;
    QDateTime createdAt = QDateTime::currentDateTimeUtc();
    AnalysisMode mode = AnalysisMode::DualVolume;
    QString folderAPath;
    QString folderBPath;
    AnalyzerSettings settings;
    bool includeIntraVolumeDuplicates = true;
    std::optional<AnalysisSummary> summary;
    QList<FolderMatch> matches;
    QList<FolderNode> scannedNodesA;
    QList<FolderNode> scannedNodesB;
    QHash<QUuid, FolderActionChoice> plannedActions;

    // The session file bytes: indented UTF-8 JSON with sorted keys.
    QByteArray toJson() const;

    // Parses session file bytes. Fails only when the bytes are not JSON or the
    // root is not an object; malformed values inside take their defaults.
    static std::optional<SavedAnalysisSession> fromJson(const QByteArray &bytes, QString *error);

    // Replaces `path` atomically; a failed save leaves any previous file as it was.
    bool saveToFile(const QString &path, QString *error) const;

    // Reads the regular file at `path` (links followed) whole. Anything else,
    // such as a device or a FIFO, and a file above kMaxFileBytes are refused
    // without reading, so that neither waits nor fills the memory.
    static std::optional<SavedAnalysisSession> loadFromFile(const QString &path, QString *error);

    // Far above real sessions: one of half a million matches takes about 254 MB.
    static constexpr qint64 kMaxFileBytes = qint64(2) << 30;
};

} // namespace qv
