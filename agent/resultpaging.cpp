/*
 * Turns a command's paging options and JSON arguments into checked values, and its records into
 * JSON. The window resolved from limit and cursor before the work starts later cuts one page out
 * of the full match list. A cursor is just an offset in decimal text, so passing next_cursor back
 * continues where the last page ended, provided the matches come out in the same order again. Bad
 * paging is refused through the window's ok flag, while scan settings of the wrong type are
 * skipped and leave the defaults in place.
 */
#include "resultpaging.h"

#include "saturatingmath.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <limits>

namespace qv::agent {

namespace {

// The scale is a power of ten that sets the decimals kept: 0.98768 with 10000 becomes 9876.8, then
// 9877, then 0.9877.
double roundTo(double value, double scale)
{
    return std::round(value * scale) / scale;
}

QString categoryJsonText(MatchCategory category)
{
    // A category without a text falls back to a fixed word, so the JSON field is never empty;
    // scopes are treated the same way below.
    const QString text = matchCategoryText(category);
    return text.isEmpty() ? QStringLiteral("diverged") : text;
}

QString scopeJsonText(MatchScope scope)
{
    const QString text = matchScopeText(scope);
    return text.isEmpty() ? QStringLiteral("crossVolume") : text;
}

} // namespace

std::optional<int> parseDecimalInt(QStringView text)
{
    qsizetype index = 0;
    bool negative = false;
    if (!text.isEmpty() && text.front() == QLatin1Char('-')) {
        negative = true;
        index = 1;
    }
    // Catches both the empty text and a lone minus sign.
    if (index >= text.size())
        return std::nullopt;
    qint64 value = 0;
    for (; index < text.size(); ++index) {
        const QChar c = text.at(index);
        // Comparing with '0' and '9' directly also refuses the digits of other scripts, which
        // QChar::isDigit would accept.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + (c.unicode() - '0');
        // The bound is one above the int maximum because 2147483648 is still valid behind a minus
        // sign. Stopping here also keeps the 64-bit value from overflowing, however long the text
        // is.
        if (value > qint64(std::numeric_limits<int>::max()) + 1)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    // Refuses 2147483648 without a minus sign, which the loop let through.
    if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min())
        return std::nullopt;
    return static_cast<int>(value);
}

// Callers must check ok before using the window; on refusal only the error text is meaningful.
PageWindow resolvePagination(const ExecutionOptions &options)
{
    PageWindow window;
    // A limit above the maximum is capped, not refused: 2000 becomes 500. Zero is an error, and a
    // negative limit matches neither branch, so the default of 50 stays.
    if (options.limit > 0) {
        window.limit = std::min(options.limit, kMaxPageLimit);
    } else if (options.limit == 0) {
        window.ok = false;
        window.error = QStringLiteral("--limit must be a positive integer.");
        return window;
    }
    // An empty cursor means the first page, at offset 0.
    if (!options.cursor.isEmpty()) {
        const std::optional<int> offset = parseDecimalInt(options.cursor);
        if (!offset || *offset < 0) {
            window.ok = false;
            window.error = QStringLiteral("Invalid cursor '%1': expected a non-negative integer offset.")
                               .arg(options.cursor);
            return window;
        }
        window.offset = *offset;
    }
    return window;
}

AnalyzerSettings parseSettings(const QJsonObject &args)
{
    AnalyzerSettings settings;
    if (args.contains(QLatin1StringView("min_files"))) {
        const QJsonValue value = args.value(QLatin1StringView("min_files"));
        if (value.isDouble()) {
            const double number = value.toDouble();
            // A fraction such as 2.5 is ignored and the default stays. The range tests that follow
            // are needed because casting a double outside the int range is undefined.
            if (std::floor(number) == number) {
                // Whole numbers beyond the int range mean "as many as possible".
                if (number > std::numeric_limits<int>::max())
                    settings.minFilesThreshold = std::numeric_limits<int>::max();
                else if (number < std::numeric_limits<int>::min())
                    settings.minFilesThreshold = std::numeric_limits<int>::min();
                else
                    settings.minFilesThreshold = static_cast<int>(number);
            }
        }
    }
    if (args.contains(QLatin1StringView("min_size_bytes"))) {
        const QJsonValue value = args.value(QLatin1StringView("min_size_bytes"));
        if (value.isDouble())
            settings.minSizeBytesThreshold = clampToInt64(value.toDouble());
    }
    if (args.contains(QLatin1StringView("similarity_threshold"))) {
        const QJsonValue value = args.value(QLatin1StringView("similarity_threshold"));
        if (value.isDouble())
            settings.similarityThreshold = value.toDouble();
    }
    // A missing key yields an undefined value, which is not a bool, so no separate contains() test
    // is needed.
    const QJsonValue hidden = args.value(QLatin1StringView("ignore_hidden"));
    if (hidden.isBool())
        settings.ignoreHiddenAndSystemFiles = hidden.toBool();
    const QJsonValue hashing = args.value(QLatin1StringView("sample_hashing"));
    if (hashing.isBool())
        settings.enableSampleHashing = hashing.toBool();
    return settings;
}

QJsonObject summaryToCompactJson(const AnalysisSummary &summary)
{
    QJsonObject json;
    json.insert(QLatin1StringView("folders_scanned_a"), summary.foldersScannedA);
    json.insert(QLatin1StringView("folders_scanned_b"), summary.foldersScannedB);
    json.insert(QLatin1StringView("files_scanned_a"), summary.filesScannedA);
    json.insert(QLatin1StringView("files_scanned_b"), summary.filesScannedB);
    json.insert(QLatin1StringView("bytes_scanned_a"), summary.bytesScannedA);
    json.insert(QLatin1StringView("bytes_scanned_b"), summary.bytesScannedB);
    // Three decimals, so the duration is given to the millisecond.
    json.insert(QLatin1StringView("duration_seconds"), roundTo(summary.durationSeconds, 1000.0));
    json.insert(QLatin1StringView("exact_duplicates"), summary.exactDuplicatesCount);
    json.insert(QLatin1StringView("source_b_supersets"), summary.sourceBSupersetCount);
    json.insert(QLatin1StringView("source_a_supersets"), summary.sourceASupersetCount);
    json.insert(QLatin1StringView("diverged"), summary.divergedCount);
    json.insert(QLatin1StringView("reclaimable_bytes"), summary.potentialReclaimableBytes);
    json.insert(QLatin1StringView("cross_volume_matches"), summary.crossVolumeMatchesCount);
    json.insert(QLatin1StringView("internal_a_matches"), summary.internalAMatchesCount);
    json.insert(QLatin1StringView("internal_b_matches"), summary.internalBMatchesCount);
    return json;
}

QJsonObject matchToCompactJson(const FolderMatch &match)
{
    QJsonObject json;
    json.insert(QLatin1StringView("id"), match.id.toString(QUuid::WithoutBraces));
    json.insert(QLatin1StringView("category"), categoryJsonText(match.category));
    json.insert(QLatin1StringView("scope"), scopeJsonText(match.scope));
    json.insert(QLatin1StringView("similarity"), roundTo(match.similarityScore, 10000.0));
    json.insert(QLatin1StringView("folder_a_path"), match.folderA.path);
    json.insert(QLatin1StringView("folder_a_files"), match.folderA.totalFilesCount);
    json.insert(QLatin1StringView("folder_a_bytes"), match.folderA.totalByteSize);
    json.insert(QLatin1StringView("folder_b_path"), match.folderB.path);
    json.insert(QLatin1StringView("folder_b_files"), match.folderB.totalFilesCount);
    json.insert(QLatin1StringView("folder_b_bytes"), match.folderB.totalByteSize);
    json.insert(QLatin1StringView("common_files"), match.commonFilesCount);
    json.insert(QLatin1StringView("common_bytes"), match.commonByteSize);
    json.insert(QLatin1StringView("only_in_a_files"), match.onlyInAFilesCount);
    json.insert(QLatin1StringView("only_in_b_files"), match.onlyInBFilesCount);
    json.insert(QLatin1StringView("modified_files"), match.modifiedFilesCount);
    return json;
}

void appendPaginatedMatches(QJsonObject &result, const QList<FolderMatch> &matches,
                            const PageWindow &window)
{
    // Counted in 64 bits, so that start plus limit cannot overflow for an offset near the int
    // maximum.
    const qint64 n = matches.size();
    // An offset past the end is pulled back to n, which gives an empty page and a null cursor
    // instead of an error.
    const qint64 start = std::min<qint64>(std::max(window.offset, 0), n);
    const qint64 end = std::min<qint64>(start + window.limit, n);
    QJsonArray page;
    for (qint64 index = start; index < end; ++index)
        page.append(matchToCompactJson(matches.at(index)));
    result.insert(QLatin1StringView("matches"), page);
    result.insert(QLatin1StringView("total_matches"), n);
    result.insert(QLatin1StringView("returned_matches"), end - start);
    // With 120 matches and a limit of 50, offset 50 gives matches 50 to 99 and the cursor "100";
    // offset 100 gives the last 20 and null. A page that ends exactly at n also gives null, so no
    // empty page follows.
    if (start + window.limit < n)
        result.insert(QLatin1StringView("next_cursor"), QString::number(end));
    else
        result.insert(QLatin1StringView("next_cursor"), QJsonValue::Null);
}

} // namespace qv::agent
