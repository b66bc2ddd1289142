#pragma once

// How the commands that return matches page their results and write
// summaries and matches as JSON, and how the scan arguments become settings.

#include "analysisrecords.h"
#include "commandregistry.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace qv::agent {

inline constexpr int kDefaultPageLimit = 50;
inline constexpr int kMaxPageLimit = 500;

struct PageWindow {
    bool ok = true;
    int offset = 0;
    int limit = kDefaultPageLimit;
    QString error;
};

// A plain base-10 integer (an optional '-' and digits, nothing else) that
// fits a 32-bit int; empty for anything else.
std::optional<int> parseDecimalInt(QStringView text);

PageWindow resolvePagination(const ExecutionOptions &options);
AnalyzerSettings parseSettings(const QJsonObject &args);

QJsonObject summaryToCompactJson(const AnalysisSummary &summary);
QJsonObject matchToCompactJson(const FolderMatch &match);

// Adds "matches", "total_matches", "returned_matches" and "next_cursor" (the
// next page's offset as a string, or null on the last page) to `result`.
void appendPaginatedMatches(QJsonObject &result, const QList<FolderMatch> &matches,
                            const PageWindow &window);

} // namespace qv::agent
