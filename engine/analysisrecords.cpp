/*
 * Turns the engine's enumerations into fixed texts and back, and works out how much room a file
 * map's blocks need. An enumeration's two public functions search the same constant table in
 * opposite directions, so a text written by one is read back by the other. The tables are the only
 * state, and they never change, so calls may come in any order. The room calculation stands apart
 * and depends on the Qt version compiled against.
 */
#include "analysisrecords.h"

#include <array>
#include <utility>

namespace qv {

namespace {

// Returns a null string for a value with no row, such as a stray number cast to the enumeration.
template <typename Enum, std::size_t N>
QString textOf(const std::array<std::pair<Enum, const char *>, N> &table, Enum value)
{
    for (const auto &[enumerator, text] : table) {
        if (enumerator == value)
            return QString::fromLatin1(text);
    }
    return {};
}

// Matching is exact and case-sensitive: "dualVolume" gives DualVolume, while "DualVolume" or an
// empty text gives nullopt, which is not the same as enumerator 0.
template <typename Enum, std::size_t N>
std::optional<Enum> valueOf(const std::array<std::pair<Enum, const char *>, N> &table,
                            QStringView text)
{
    for (const auto &[enumerator, enumText] : table) {
        if (text == QLatin1StringView(enumText))
            return enumerator;
    }
    return std::nullopt;
}

// The array size must equal the number of rows: a spare element would pair enumerator 0 with a
// null text, which an empty string would then match.
constexpr std::array<std::pair<AnalysisMode, const char *>, 2> kModeTexts{{
    {AnalysisMode::DualVolume, "dualVolume"},
    {AnalysisMode::SingleVolume, "singleVolume"},
}};

constexpr std::array<std::pair<MatchCategory, const char *>, 4> kCategoryTexts{{
    {MatchCategory::ExactDuplicate, "exactDuplicate"},
    {MatchCategory::SourceBIsSuperset, "sourceBIsSuperset"},
    {MatchCategory::SourceAIsSuperset, "sourceAIsSuperset"},
    {MatchCategory::Diverged, "diverged"},
}};

constexpr std::array<std::pair<MatchScope, const char *>, 3> kScopeTexts{{
    {MatchScope::CrossVolume, "crossVolume"},
    {MatchScope::InternalA, "internalA"},
    {MatchScope::InternalB, "internalB"},
}};

// The sync texts have a small t, "syncAtoB", unlike the enumerator SyncAToB. Session files hold
// these spellings, so a changed one would no longer be read back.
constexpr std::array<std::pair<FolderActionChoice, const char *>, 5> kActionTexts{{
    {FolderActionChoice::NoAction, "noAction"},
    {FolderActionChoice::KeepADeleteB, "keepADeleteB"},
    {FolderActionChoice::KeepBDeleteA, "keepBDeleteA"},
    {FolderActionChoice::SyncAToB, "syncAtoB"},
    {FolderActionChoice::SyncBToA, "syncBtoA"},
}};

constexpr std::array<std::pair<FileComparisonStatus, const char *>, 4> kStatusTexts{{
    {FileComparisonStatus::Identical, "identical"},
    {FileComparisonStatus::Modified, "modified"},
    {FileComparisonStatus::OnlyInA, "onlyInA"},
    {FileComparisonStatus::OnlyInB, "onlyInB"},
}};

constexpr std::array<std::pair<ScriptFormat, const char *>, 2> kFormatTexts{{
    {ScriptFormat::BashRsync, "bash_rsync"},
    {ScriptFormat::PowerShellRobocopy, "powershell_robocopy"},
}};

} // namespace

QString analysisModeText(AnalysisMode mode) { return textOf(kModeTexts, mode); }
QString matchCategoryText(MatchCategory category) { return textOf(kCategoryTexts, category); }
QString matchScopeText(MatchScope scope) { return textOf(kScopeTexts, scope); }
QString folderActionChoiceText(FolderActionChoice choice) { return textOf(kActionTexts, choice); }
QString fileComparisonStatusText(FileComparisonStatus status) { return textOf(kStatusTexts, status); }
QString scriptFormatText(ScriptFormat format) { return textOf(kFormatTexts, format); }

std::optional<AnalysisMode> analysisModeFromText(QStringView text) { return valueOf(kModeTexts, text); }
std::optional<MatchCategory> matchCategoryFromText(QStringView text) { return valueOf(kCategoryTexts, text); }
std::optional<MatchScope> matchScopeFromText(QStringView text) { return valueOf(kScopeTexts, text); }
std::optional<FolderActionChoice> folderActionChoiceFromText(QStringView text) { return valueOf(kActionTexts, text); }
std::optional<FileComparisonStatus> fileComparisonStatusFromText(QStringView text) { return valueOf(kStatusTexts, text); }
std::optional<ScriptFormat> scriptFormatFromText(QStringView text) { return valueOf(kFormatTexts, text); }

std::size_t fileMapEntriesPerBlock(std::size_t files)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 4, 0) && QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
    // A reserved table has the buckets Qt gives that capacity, 128 to a block,
    // and the keys spread evenly over the blocks.
    if (files == 0)
        return 0;
    // At least one block, even for a single file, so the division below is defined.
    const std::size_t blocks = QHashPrivate::GrowthPolicy::bucketsForCapacity(files) / QHashPrivate::SpanConstants::NEntries;
    // Rounds up: 65 files get 256 buckets, so 2 blocks and (65 + 1) / 2 = 33 entries each, while
    // 64 files share one block of 64.
    return (files + blocks - 1) / blocks;
#else
    Q_UNUSED(files);
    return 0;
#endif
}

} // namespace qv
