// The text of the staged-actions scripts: header, phases, blocks, the path
// forms of both formats, and which staged actions a script leaves out.
// tst_stagedactionsrun runs the bash scripts for real.

#include "reportgenerator.h"

#include "stagedscripts.h"

#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <limits>

using namespace qv;

namespace {

// Checks the bash and PowerShell scripts generated from folder matches and the actions chosen for
// them, mostly by comparing text with results written out by hand. A test builds matches and a
// hash of choices keyed by match id, renders them through bashOf, powerShellOf or ReportGenerator
// directly, and looks at the text, the counts and the reclaimed bytes. Whole scripts are compared
// only after maskTime has replaced the one part that changes between runs. mixedPlan builds its
// plan afresh for each caller, so the tests share no changeable state beyond the locale that
// initTestCase sets. Where text alone proves too little, bash itself prints a quoted word or
// parses a script, and shellcheck reads one when installed.
const QString kRootA = QStringLiteral("/mnt/a");
const QString kRootB = QStringLiteral("/mnt/b");

// Fixes the mode to two volumes, so each match is held against a root for each side. The default
// roots suit matches below /mnt/a and /mnt/b; a match elsewhere needs its own roots or the script
// leaves it out.
QString bashOf(const QList<FolderMatch> &matches, const QHash<QUuid, FolderActionChoice> &actions,
               const QString &rootA = kRootA, const QString &rootB = kRootB)
{
    return ReportGenerator::generateStagedActionsScript(AnalysisMode::DualVolume, rootA, rootB, matches, actions,
                                                        ScriptFormat::BashRsync);
}

QString powerShellOf(const QList<FolderMatch> &matches, const QHash<QUuid, FolderActionChoice> &actions,
                     const QString &rootA = kRootA, const QString &rootB = kRootB)
{
    return ReportGenerator::generateStagedActionsScript(AnalysisMode::DualVolume, rootA, rootB, matches, actions,
                                                        ScriptFormat::PowerShellRobocopy);
}

// Replaces the generation time by <TIME> after checking that it is an ISO
// 8601 UTC time to the second.
QString maskTime(QString script)
{
    // The multiline option lets ^ and $ match at the ends of the header line inside the whole
    // script. Only the time is captured, so the "# Generated on: " label stays in the text and is
    // still compared.
    static const QRegularExpression timeLine(
        QStringLiteral("^# Generated on: (\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ)$"),
        QRegularExpression::MultilineOption);
    const QRegularExpressionMatch found = timeLine.match(script);
    // A time in another form leaves the script unmasked. The caller's comparison with <TIME> then
    // fails and shows the header as it was generated.
    if (!found.hasMatch())
        return script;
    script.replace(found.capturedStart(1), found.capturedLength(1), QStringLiteral("<TIME>"));
    return script;
}

// The rsync exclude options of every noise name the scanner ignores, spelt
// in any case (the Kelvin sign lower-cases to k), and of the "._" prefix.
const QString kExcludes = QString::fromUtf8(
    "--exclude='.[dD][sS]_[sS][tT][oO][rR][eE]' --exclude='[tT][hH][uU][mM][bB][sS].[dD][bB]' "
    "--exclude='[dD][eE][sS][kK][tT][oO][pP].[iI][nN][iI]' --exclude='[dD][eE][sS]\u212A[tT][oO][pP].[iI][nN][iI]' "
    "--exclude='.[sS][pP][oO][tT][lL][iI][gG][hH][tT]-[vV]100' --exclude='.[tT][rR][aA][sS][hH][eE][sS]' "
    "--exclude='.[fF][sS][eE][vV][eE][nN][tT][sS][dD]' "
    "--exclude='.[tT][eE][mM][pP][oO][rR][aA][rR][yY][iI][tT][eE][mM][sS]' "
    "--exclude='$[rR][eE][cC][yY][cC][lL][eE].[bB][iI][nN]' "
    "--exclude='[sS][yY][sS][tT][eE][mM] [vV][oO][lL][uU][mM][eE] [iI][nN][fF][oO][rR][mM][aA][tT][iI][oO][nN]' "
    "--exclude='._*'");

// The five staged matches that the two expected scripts below are made from.
struct Plan {
    QList<FolderMatch> matches;
    QHash<QUuid, FolderActionChoice> actions;
};

// The estimate adds up the deleted sides only: 2500000 bytes of Music in B and 1536 of Old in A
// make 2501536, shown as 2.5 MB. Both expected scripts depend on these numbers, on the paths and
// on the list order, so a change here needs a change in each of them.
Plan mixedPlan()
{
    Plan plan;
    FolderMatch music = stagedMatch(QStringLiteral("/mnt/a/Music"), QStringLiteral("/mnt/b/Music"));
    // The two sides differ widely so that counting the wrong one shows: the kept sides, 1000 and
    // 9000, would give 10000 bytes instead of 2501536.
    music.folderA.totalByteSize = 1000;
    music.folderB.totalByteSize = 2500000;
    FolderMatch docs = stagedMatch(QStringLiteral("/mnt/a/Docs"), QStringLiteral("/mnt/b/Docs"),
                                 MatchCategory::Diverged);
    // The sync goes from B to A, so the comment in the script must name B's 7 unique files; a 3
    // there would mean that the sides were swapped.
    docs.onlyInAFilesCount = 3;
    docs.onlyInBFilesCount = 7;
    // This match gets no entry in the actions, so neither its paths nor its 5000 bytes may turn up
    // in a script.
    FolderMatch untouched = stagedMatch(QStringLiteral("/mnt/a/Skip"), QStringLiteral("/mnt/b/Skip"));
    untouched.folderB.totalByteSize = 5000;
    // Deleting the copy that is not the superset needs only a kept folder
    // that holds files.
    FolderMatch old = stagedMatch(QStringLiteral("/mnt/a/Old"), QStringLiteral("/mnt/b/Old"),
                                MatchCategory::SourceAIsSuperset);
    old.folderA.totalByteSize = 1536;
    old.folderB.totalByteSize = 9000;
    FolderMatch photos = stagedMatch(QStringLiteral("/mnt/a/Photos"), QStringLiteral("/mnt/b/Photos"),
                                   MatchCategory::SourceAIsSuperset);
    photos.onlyInAFilesCount = 12;
    photos.onlyInBFilesCount = 1;
    // Within a phase the expected scripts follow this order: Docs before Photos, Music before Old.
    // The hash of actions has no dependable order, so the order has to come from this list. Music
    // comes first here, yet both syncs are written before it.
    plan.matches = {music, docs, untouched, old, photos};
    plan.actions.insert(music.id, FolderActionChoice::KeepADeleteB);
    plan.actions.insert(docs.id, FolderActionChoice::SyncBToA);
    plan.actions.insert(old.id, FolderActionChoice::KeepBDeleteA);
    plan.actions.insert(photos.id, FolderActionChoice::SyncAToB);
    plan.actions.insert(QUuid::createUuid(), FolderActionChoice::KeepADeleteB); // names no match
    return plan;
}

// Returns an empty path when writing fails. The name is fixed, so a second script in the same
// directory would take the same path, and the file lasts only as long as the caller's
// QTemporaryDir.
QString scriptFile(const QTemporaryDir &dir, const QString &script)
{
    const QString path = dir.filePath(QStringLiteral("plan.sh"));
    return writeBashScript(path, script) ? path : QString();
}

// The lines of `script` that act on the disk or print a path.
QStringList commandLines(const QString &script)
{
    // The pattern is anchored at the line start after any indentation, so a line that begins with
    // "#" is never kept. That lets a caller tell a folder named in a command from one named only
    // in a comment. A new kind of command in the generator has to be added here, or tests that
    // look for a path in commands will miss it.
    static const QRegularExpression command(QStringLiteral(
        "^\\s*(rm |rsync |echo \"-->|Remove-Item |robocopy |Write-Host '-->|Write-Warning|if |elif |\\$keptRoot|\\$doomedRoot"
        "|\\} elseif |\\$'|\")"));
    return script.split(QLatin1Char('\n')).filter(command);
}

} // namespace

// Qt Test finds the tests through the private slots and pairs each one with the slot of the same
// name plus "_data", so both must be renamed together. The names given to QFETCH must equal those
// given to addColumn, and each row must stream its values in column order and with the column's
// type.
class tst_StagedActionsScript : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before the first test. The expected sizes, such as "2.5 MB", are written
    // with a decimal point, and a default locale that writes a comma must not change them.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void bashScript()
    {
        // The plan holds two syncs and two deletions, one for each direction, so this single
        // comparison covers both headings of each phase and both kinds of check before a deletion.
        const Plan plan = mixedPlan();
        const QString script = bashOf(plan.matches, plan.actions);
        // The raw string needs the x delimiter because the script itself contains a closing
        // parenthesis followed by a double quote, as in the find check. Syncs come before
        // deletions, and set -e stops the script at a failed rsync, before anything is removed. In
        // a deletion's check rsync stands in an elif condition, where its failure sets a skip
        // reason instead of ending the script. Its -n makes it a dry run: output means that the
        // kept folder lacks something. The text ends without a line feed.
        const QString expected = QString::fromUtf8(R"x(#!/usr/bin/env bash
# ==============================================================================
# Quorvel Staged Actions Plan
# Generated on: <TIME>
# Mode: Dual Drive Synchronization
# Staged Deletions: 2
# Staged Synchronizations: 2
# Estimated Space Reclaimed: 2.5 MB
# ==============================================================================

set -euo pipefail

echo "Starting execution of Quorvel staged actions..."

# ------------------------------------------------------------------------------
# PHASE 1: SYNCHRONIZATION OPERATIONS
# ------------------------------------------------------------------------------
# Update A from B: Docs (7 unique files)
echo "--> Syncing: /mnt/b/Docs -> /mnt/a/Docs"
rsync -avh --update "/mnt/b/Docs/" "/mnt/a/Docs/"

# Update B from A: Photos (12 unique files)
echo "--> Syncing: /mnt/a/Photos -> /mnt/b/Photos"
rsync -avh --update "/mnt/a/Photos/" "/mnt/b/Photos/"

# ------------------------------------------------------------------------------
# PHASE 2: REDUNDANT CLEANUP OPERATIONS
# ------------------------------------------------------------------------------
skipped_deletions=0
# Operating-system clutter that the analysis ignores; the checks ignore it too.
noise_excludes=(<EXCLUDES>)
# Keep A, Delete redundant B: Music (reclaims 2.5 MB)
skip_reason=""
if [[ ! -d "/mnt/a/Music" ]]; then
    skip_reason="the kept folder is missing (a drive not mounted, a folder moved or deleted)"
elif [[ ! -d "/mnt/b/Music" ]]; then
    skip_reason="the folder to delete is missing"
elif [[ "/mnt/a/Music" -ef "/mnt/b/Music" ]]; then
    skip_reason="both paths lead to the same folder"
elif ! missing=$(rsync -rln --size-only --out-format='%n' "${noise_excludes[@]}" "/mnt/b/Music/" "/mnt/a/Music/" 2>&1); then
    skip_reason="rsync could not compare the two folders"
elif [[ -n "$missing" ]]; then
    skip_reason="the kept folder lacks files of the folder to delete, or holds them at another size"
fi
if [[ -z "$skip_reason" ]]; then
    echo "--> Deleting duplicate: /mnt/b/Music"
    rm -rf "/mnt/b/Music"
else
    echo "--> Skipped deleting /mnt/b/Music (kept folder: /mnt/a/Music): $skip_reason" >&2
    skipped_deletions=$((skipped_deletions + 1))
fi

# Keep B, Delete redundant A: Old (reclaims 1.5 kB)
skip_reason=""
if [[ ! -d "/mnt/b/Old" ]]; then
    skip_reason="the kept folder is missing (a drive not mounted, a folder moved or deleted)"
elif [[ ! -d "/mnt/a/Old" ]]; then
    skip_reason="the folder to delete is missing"
elif [[ "/mnt/b/Old" -ef "/mnt/a/Old" ]]; then
    skip_reason="both paths lead to the same folder"
elif [[ -z "$(find "/mnt/b/Old/" ! -type d -print -quit)" ]]; then
    skip_reason="the kept folder holds no files"
fi
if [[ -z "$skip_reason" ]]; then
    echo "--> Deleting duplicate: /mnt/a/Old"
    rm -rf "/mnt/a/Old"
else
    echo "--> Skipped deleting /mnt/a/Old (kept folder: /mnt/b/Old): $skip_reason" >&2
    skipped_deletions=$((skipped_deletions + 1))
fi

if (( skipped_deletions > 0 )); then
    echo "--> Skipped ${skipped_deletions} of 2 staged deletions; their folders are left as they were." >&2
    exit 1
fi
echo "All staged actions completed successfully!")x");
        // The replacement works on a copy because QString::replace changes the string it is called
        // on. The exclude list is put in afterwards, which keeps the long patterns out of the
        // script text above.
        QCOMPARE(maskTime(script), QString(expected).replace(QStringLiteral("<EXCLUDES>"), kExcludes));
    }

    void powerShellScript()
    {
        // The same plan serves here although the mode differs: /mnt/a and /mnt/b both lie below
        // the single root /mnt.
        const Plan plan = mixedPlan();
        // One volume: every folder lies in the root of side A.
        const QString script = ReportGenerator::generateStagedActionsScript(
            AnalysisMode::SingleVolume, QStringLiteral("/mnt"), QString(), plan.matches, plan.actions,
            ScriptFormat::PowerShellRobocopy);
        // 'Stop' turns errors of cmdlets into exceptions, so a failed listing lands in catch and
        // becomes a skip reason. It does not cover robocopy, a separate program, hence the test of
        // $LASTEXITCODE: codes below 8 report success with details, such as files copied. In the
        // size comparison a file that the kept side lacks looks up as $null, which never equals a
        // length, so one test covers both a missing file and one of another size.
        const QString expected = QString::fromUtf8(R"x(# ==============================================================================
# Quorvel Staged Actions Plan (PowerShell)
# Generated on: <TIME>
# Mode: Single Volume Duplicate Cleanup
# Staged Deletions: 2
# Staged Synchronizations: 2
# Estimated Space Reclaimed: 2.5 MB
# ==============================================================================

$ErrorActionPreference = 'Stop'
Write-Host 'Starting execution of Quorvel staged actions...'

# PHASE 1: SYNCHRONIZATION OPERATIONS
# Update A from B: Docs (7 unique files)
Write-Host '--> Syncing: /mnt/b/Docs -> /mnt/a/Docs'
robocopy '/mnt/b/Docs' '/mnt/a/Docs' /E /XO /COPY:DAT /R:2 /W:2 /MT
if ($LASTEXITCODE -ge 8) { throw "Robocopy failed with code $LASTEXITCODE" }

# Update B from A: Photos (12 unique files)
Write-Host '--> Syncing: /mnt/a/Photos -> /mnt/b/Photos'
robocopy '/mnt/a/Photos' '/mnt/b/Photos' /E /XO /COPY:DAT /R:2 /W:2 /MT
if ($LASTEXITCODE -ge 8) { throw "Robocopy failed with code $LASTEXITCODE" }

# PHASE 2: REDUNDANT CLEANUP OPERATIONS
$skippedDeletions = 0
# Operating-system clutter that the analysis ignores; the checks ignore it too.
$noiseNames = @('.ds_store', 'thumbs.db', 'desktop.ini', '.spotlight-v100', '.trashes', '.fseventsd', '.temporaryitems', '$recycle.bin', 'system volume information')
# Keep A, Delete redundant B: Music (reclaims 2.5 MB)
$skipReason = $null
try {
    if (-not (Test-Path -LiteralPath '/mnt/a/Music' -PathType Container)) {
        $skipReason = 'the kept folder is missing (a drive not mounted, a folder moved or deleted)'
    } elseif (-not (Test-Path -LiteralPath '/mnt/b/Music' -PathType Container)) {
        $skipReason = 'the folder to delete is missing'
    } else {
        $keptRoot = (Get-Item -LiteralPath '/mnt/a/Music' -Force).FullName.TrimEnd('\', '/')
        $doomedRoot = (Get-Item -LiteralPath '/mnt/b/Music' -Force).FullName.TrimEnd('\', '/')
        if ($keptRoot -eq $doomedRoot) {
            $skipReason = 'both paths lead to the same folder'
        } else {
            $keptSizes = @{}
            foreach ($file in Get-ChildItem -LiteralPath $keptRoot -Recurse -File -Force) {
                $keptSizes[$file.FullName.Substring($keptRoot.Length)] = $file.Length
            }
            foreach ($file in Get-ChildItem -LiteralPath $doomedRoot -Recurse -File -Force) {
                $relative = $file.FullName.Substring($doomedRoot.Length)
                $noise = $relative.Split([char[]]'\/', [System.StringSplitOptions]::RemoveEmptyEntries) |
                    Where-Object { $_.ToLowerInvariant().StartsWith('._', [System.StringComparison]::Ordinal) -or $noiseNames -ccontains $_.ToLowerInvariant() }
                if (-not $noise -and $keptSizes[$relative] -ne $file.Length) {
                    $skipReason = 'the kept folder lacks files of the folder to delete, or holds them at another size'
                    break
                }
            }
        }
    }
} catch {
    $skipReason = 'the two folders could not be compared: ' + $_.Exception.Message
}
if ($null -eq $skipReason) {
    Write-Host '--> Deleting duplicate: /mnt/b/Music'
    Remove-Item -LiteralPath '/mnt/b/Music' -Recurse -Force
} else {
    Write-Warning ('--> Skipped deleting /mnt/b/Music (kept folder: /mnt/a/Music): ' + $skipReason)
    $skippedDeletions++
}

# Keep B, Delete redundant A: Old (reclaims 1.5 kB)
$skipReason = $null
try {
    if (-not (Test-Path -LiteralPath '/mnt/b/Old' -PathType Container)) {
        $skipReason = 'the kept folder is missing (a drive not mounted, a folder moved or deleted)'
    } elseif (-not (Test-Path -LiteralPath '/mnt/a/Old' -PathType Container)) {
        $skipReason = 'the folder to delete is missing'
    } else {
        $keptRoot = (Get-Item -LiteralPath '/mnt/b/Old' -Force).FullName.TrimEnd('\', '/')
        $doomedRoot = (Get-Item -LiteralPath '/mnt/a/Old' -Force).FullName.TrimEnd('\', '/')
        if ($keptRoot -eq $doomedRoot) {
            $skipReason = 'both paths lead to the same folder'
        } elseif (-not (Get-ChildItem -LiteralPath $keptRoot -Recurse -File -Force | Select-Object -First 1)) {
            $skipReason = 'the kept folder holds no files'
        }
    }
} catch {
    $skipReason = 'the two folders could not be compared: ' + $_.Exception.Message
}
if ($null -eq $skipReason) {
    Write-Host '--> Deleting duplicate: /mnt/a/Old'
    Remove-Item -LiteralPath '/mnt/a/Old' -Recurse -Force
} else {
    Write-Warning ('--> Skipped deleting /mnt/a/Old (kept folder: /mnt/b/Old): ' + $skipReason)
    $skippedDeletions++
}

if ($skippedDeletions -gt 0) {
    Write-Warning "--> Skipped $skippedDeletions of 2 staged deletions; their folders are left as they were."
    exit 1
}
Write-Host 'All staged actions completed successfully!')x");
        // Each rendering is masked by itself, because the clock may move on by a second between
        // the two calls.
        QCOMPARE(maskTime(script), expected);
        // Any value other than bash renders PowerShell.
        QCOMPARE(maskTime(ReportGenerator::generateStagedActionsScript(AnalysisMode::SingleVolume, QStringLiteral("/mnt"),
                                                                       QString(), plan.matches, plan.actions,
                                                                       static_cast<ScriptFormat>(5))),
                 expected);
    }

    // Which side holds everything decides the check: the full comparison
    // only where the kept side holds every file of the deleted one.
    void checkFollowsTheMatch_data()
    {
        // The enum values travel as int columns and are cast back in the test, so a row must
        // convert them explicitly.
        QTest::addColumn<int>("category");
        QTest::addColumn<int>("action");
        QTest::addColumn<bool>("fullCheck");

        const int keepA = int(FolderActionChoice::KeepADeleteB);
        const int keepB = int(FolderActionChoice::KeepBDeleteA);
        QTest::newRow("exact, keep A") << int(MatchCategory::ExactDuplicate) << keepA << true;
        QTest::newRow("exact, keep B") << int(MatchCategory::ExactDuplicate) << keepB << true;
        // A holds everything that B holds, so deleting B can be held to the full comparison, just
        // as with an exact duplicate.
        QTest::newRow("A superset, keep A") << int(MatchCategory::SourceAIsSuperset) << keepA << true;
        // Here the larger side is deleted. B is known to lack files of A, so a full comparison
        // would refuse what the user chose; the script only makes sure that B holds some file.
        QTest::newRow("A superset, keep B") << int(MatchCategory::SourceAIsSuperset) << keepB << false;
        QTest::newRow("B superset, keep B") << int(MatchCategory::SourceBIsSuperset) << keepB << true;
        QTest::newRow("B superset, keep A") << int(MatchCategory::SourceBIsSuperset) << keepA << false;
        // Each side of a diverged pair may hold files of its own, so neither direction can be held
        // to the full comparison.
        QTest::newRow("diverged, keep A") << int(MatchCategory::Diverged) << keepA << false;
        QTest::newRow("diverged, keep B") << int(MatchCategory::Diverged) << keepB << false;
    }

    void checkFollowsTheMatch()
    {
        QFETCH(int, category);
        QFETCH(int, action);
        QFETCH(bool, fullCheck);
        // The last path segments differ, x and y, so an expected line with kept and doomed swapped
        // cannot match by chance.
        const FolderMatch match = stagedMatch(QStringLiteral("/mnt/a/x"), QStringLiteral("/mnt/b/y"),
                                            static_cast<MatchCategory>(category));
        const QHash<QUuid, FolderActionChoice> actions{{match.id, static_cast<FolderActionChoice>(action)}};
        const bool keepA = action == int(FolderActionChoice::KeepADeleteB);
        // Kept and doomed follow from the action alone, never from the category. With KeepADeleteB
        // they are /mnt/a/x and /mnt/b/y.
        const QString kept = keepA ? match.folderA.path : match.folderB.path;
        const QString doomed = keepA ? match.folderB.path : match.folderA.path;

        const QString bash = bashOf({match}, actions);
        // The doomed folder is rsync's source and the kept one its target, so the dry run lists
        // what the kept side lacks. For KeepADeleteB the fragment reads "/mnt/b/y/" "/mnt/a/x/";
        // the other way round, the check would find files that only the kept side has.
        QCOMPARE(bash.contains(QStringLiteral(" \"${noise_excludes[@]}\" \"%1/\" \"%2/\" 2>&1); then\n").arg(doomed, kept)),
                 fullCheck);
        // The lighter check must look into the kept folder. Exactly one of the two checks may be
        // present, which the negated flag enforces.
        QCOMPARE(bash.contains(QStringLiteral("\nelif [[ -z \"$(find \"%1/\" ! -type d -print -quit)\" ]]; then\n").arg(kept)),
                 !fullCheck);
        const QString powerShell = powerShellOf({match}, actions);
        // $keptSizes occurs only in the full comparison and Select-Object only in the check for
        // any file, so the two words tell the forms apart.
        QCOMPARE(powerShell.contains(QStringLiteral("$keptSizes")), fullCheck);
        QCOMPARE(powerShell.contains(QStringLiteral("Select-Object -First 1")), !fullCheck);
        // Both forms resolve the kept root in this line, so it is required in every row and proves
        // that the right side is the kept one.
        QVERIFY(powerShell.contains(QStringLiteral("$keptRoot = (Get-Item -LiteralPath '%1' -Force)").arg(kept)));
    }

    void emptyPlan_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("expected");
        // With nothing to do, the phase headings, the noise list, the skip counter and the closing
        // test of that counter are all gone; only the header, the opening line and the closing
        // line remain.
        QTest::newRow("bash") << int(ScriptFormat::BashRsync) << QString::fromUtf8(R"x(#!/usr/bin/env bash
# ==============================================================================
# Quorvel Staged Actions Plan
# Generated on: <TIME>
# Mode: Dual Drive Synchronization
# Staged Deletions: 0
# Staged Synchronizations: 0
# Estimated Space Reclaimed: 0 bytes
# ==============================================================================

set -euo pipefail

echo "Starting execution of Quorvel staged actions..."

echo "All staged actions completed successfully!")x");
        // The missing phases must leave one blank line between the opening and closing messages,
        // not one for each phase.
        QTest::newRow("powershell") << int(ScriptFormat::PowerShellRobocopy) << QString::fromUtf8(
            R"x(# ==============================================================================
# Quorvel Staged Actions Plan (PowerShell)
# Generated on: <TIME>
# Mode: Dual Drive Synchronization
# Staged Deletions: 0
# Staged Synchronizations: 0
# Estimated Space Reclaimed: 0 bytes
# ==============================================================================

$ErrorActionPreference = 'Stop'
Write-Host 'Starting execution of Quorvel staged actions...'

Write-Host 'All staged actions completed successfully!')x");
    }

    void emptyPlan()
    {
        QFETCH(int, format);
        QFETCH(QString, expected);
        // Matches without actions and actions naming no match change nothing.
        const Plan plan = mixedPlan();
        // Four ways to stage nothing: an id that no match has, an explicit NoAction, the value 9,
        // which must not fall through to a sync or a deletion, and the last three matches, which
        // have no entry at all.
        QHash<QUuid, FolderActionChoice> actions;
        actions.insert(QUuid::createUuid(), FolderActionChoice::SyncAToB);
        actions.insert(plan.matches.at(0).id, FolderActionChoice::NoAction);
        actions.insert(plan.matches.at(1).id, static_cast<FolderActionChoice>(9));
        const QString script = ReportGenerator::generateStagedActionsScript(
            AnalysisMode::DualVolume, kRootA, kRootB, plan.matches, actions, static_cast<ScriptFormat>(format));
        // The header is compared too, so both counts and the estimate must stay at zero although
        // the plan holds five matches with sizes.
        QCOMPARE(maskTime(script), expected);
    }

    void phasesAppearOnlyWithTheirActions_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("syncs");
        // "syncs" says which half of the plan is kept: false leaves the two deletions, true the
        // two synchronizations.
        QTest::newRow("bash deletions") << int(ScriptFormat::BashRsync) << false;
        QTest::newRow("bash syncs") << int(ScriptFormat::BashRsync) << true;
        QTest::newRow("powershell deletions") << int(ScriptFormat::PowerShellRobocopy) << false;
        QTest::newRow("powershell syncs") << int(ScriptFormat::PowerShellRobocopy) << true;
    }

    void phasesAppearOnlyWithTheirActions()
    {
        QFETCH(int, format);
        QFETCH(bool, syncs);
        const Plan plan = mixedPlan();
        QHash<QUuid, FolderActionChoice> actions;
        for (auto it = plan.actions.constBegin(); it != plan.actions.constEnd(); ++it) {
            const bool isSync = it.value() == FolderActionChoice::SyncAToB || it.value() == FolderActionChoice::SyncBToA;
            // Keeps the entries whose kind equals the wanted one. The plan's extra entry, whose id
            // has no match, is a deletion and so passes along with the two real ones; the count of
            // 2 expected below shows that it is not counted.
            if (isSync == syncs)
                actions.insert(it.key(), it.value());
        }
        const QString script = ReportGenerator::generateStagedActionsScript(
            AnalysisMode::DualVolume, kRootA, kRootB, plan.matches, actions, static_cast<ScriptFormat>(format));
        QCOMPARE(script.contains(QStringLiteral("# PHASE 1: SYNCHRONIZATION OPERATIONS")), syncs);
        QCOMPARE(script.contains(QStringLiteral("# PHASE 2: REDUNDANT CLEANUP OPERATIONS")), !syncs);
        // Both header lines are matched as one piece, so neither their order nor the zero of the
        // absent kind can change unnoticed.
        QVERIFY(script.contains(syncs ? QStringLiteral("# Staged Deletions: 0\n# Staged Synchronizations: 2\n")
                                      : QStringLiteral("# Staged Deletions: 2\n# Staged Synchronizations: 0\n")));
        // A synchronization frees nothing, so a script made only of syncs reports 0 bytes whatever
        // the sizes of its folders.
        QVERIFY(script.contains(syncs ? QStringLiteral("# Estimated Space Reclaimed: 0 bytes\n")
                                      : QStringLiteral("# Estimated Space Reclaimed: 2.5 MB\n")));
        // Only a script with deletions counts skipped ones.
        QCOMPARE(script.contains(QStringLiteral("kipped")), !syncs);
    }

    void escapeBashDoubleQuoted_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        // Inside double quotes an apostrophe has no meaning to bash, and "!" has none in a script,
        // where history expansion is off. A backslash added before either would be kept and become
        // part of the path.
        QTest::newRow("plain") << "/mnt/a b/c'd!e" << "/mnt/a b/c'd!e";
        // The C++ literals double each backslash once more: the input is a\b with one backslash,
        // the result holds two.
        QTest::newRow("backslash") << "a\\b" << "a\\\\b";
        QTest::newRow("double quote") << "a\"b" << "a\\\"b";
        // Escaping the dollar sign alone disarms both $( ) and ${ }, so the brackets stay as they
        // are.
        QTest::newRow("dollar") << "$(touch x)${y}" << "\\$(touch x)\\${y}";
        QTest::newRow("backtick") << "a`id`b" << "a\\`id\\`b";
        // The backslashes added for quotes are not doubled again.
        QTest::newRow("backslash then quote") << "\\\"" << "\\\\\\\"";
        // A line feed is legal inside double quotes and passes through here. It is bashWord that
        // moves to another form of quoting when a path holds a control character.
        QTest::newRow("line feed stays") << "a\nb" << "a\nb";
    }

    void escapeBashDoubleQuoted()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(qv::escapeBashDoubleQuoted(input), expected);
    }

    void visibleText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // A backslash already in the text is not marked, so a typed \n stays as it is. The result
        // is for reading only: it cannot be turned back into the original, since a shown \x1B may
        // have been those four characters.
        QTest::newRow("plain stays") << QString::fromUtf8("caf\u00e9 \"$x\" \\n") << QString::fromUtf8("caf\u00e9 \"$x\" \\n");
        // Escape is byte 0x1B, shown with two upper-case hex digits. Printed raw, ESC [2J would
        // clear the terminal instead of showing the name.
        QTest::newRow("escape") << QStringLiteral("a\x1b[2Jb") << QStringLiteral("a\\x1B[2Jb");
        QTest::newRow("line feed, tab, carriage return") << QStringLiteral("a\nb\tc\r") << QStringLiteral("a\\x0Ab\\x09c\\x0D");
        // Delete, 0x7F, lies above the printable ASCII range, so a test for values below 0x20
        // would miss it.
        QTest::newRow("delete") << QStringLiteral("a\x7f") << QStringLiteral("a\\x7F");
        // A C1 control is two bytes in UTF-8; each is shown.
        QTest::newRow("C1 control") << QStringLiteral("a\u0085b\u009b") << QStringLiteral("a\\xC2\\x85b\\xC2\\x9B");
        // A file-name byte that is not UTF-8 is shown as that byte.
        QTest::newRow("undecodable bytes") << QStringLiteral("caf\uefe9\uef80") << QStringLiteral("caf\\xE9\\x80");
        // The characters U+EF80 to U+EFFF stand for the raw bytes 0x80 to 0xFF: U+EFE9 less 0xEF00
        // is 0xE9. U+EF7F and U+F000 are the neighbours on either side of that range and must stay
        // ordinary characters.
        QTest::newRow("private use outside the byte range") << QStringLiteral("\uef7f\uf000") << QStringLiteral("\uef7f\uf000");
    }

    void visibleText()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(qv::visibleText(text), expected);
    }

    // Every bash word, written into a script file as the generator writes
    // it, names exactly the path's file-name bytes.
    void bashWordNamesTheExactBytes_data()
    {
        // "bytes" is what bash must hand to a command, "word" the spelling in the script. The two
        // are checked apart, so a spelling that looks right but that bash reads otherwise still
        // fails.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("word");

        QTest::newRow("plain") << "/m/a b" << QByteArray("/m/a b") << "\"/m/a b\"";
        // In the double-quoted form the double quote, dollar sign, backtick and backslash get a
        // backslash; the apostrophe, "!" and "*" do not.
        QTest::newRow("shell specials") << "/m/\"$x`y`\\'!*" << QByteArray("/m/\"$x`y`\\'!*")
                                        << "\"/m/\\\"\\$x\\`y\\`\\\\'!*\"";
        QTest::newRow("UTF-8 and four-byte") << QString::fromUtf8("/m/caf\u00e9\U0001F600")
                                             << QByteArray("/m/caf\xc3\xa9\xf0\x9f\x98\x80")
                                             << QString::fromUtf8("\"/m/caf\u00e9\U0001F600\"");
        // One control character moves the whole word from "…" to $'…', because only the latter
        // understands \xHH.
        QTest::newRow("line feed") << "/m/a\nb" << QByteArray("/m/a\nb") << "$'/m/a\\x0Ab'";
        // The literal is split after \x1b because a C++ hex escape takes every hex digit that
        // follows and would swallow "Ab". Bash stops after two digits, so \x1BAb in the script is
        // the escape byte followed by A and b.
        QTest::newRow("escape then a hex digit") << "/m/\x1b" "Ab" << QByteArray("/m/\x1b" "Ab") << "$'/m/\\x1BAb'";
        // Inside $'…' the rules turn round: the apostrophe and the backslash need a backslash,
        // while the double quote and the dollar sign are plain characters.
        QTest::newRow("quotes and backslash with a control")
            << "/m/'q\"\\$(x)\t" << QByteArray("/m/'q\"\\$(x)\t") << "$'/m/\\'q\"\\\\$(x)\\x09'";
        // The character U+0085 is two bytes in UTF-8, 0xC2 0x85, and each is written as an escape
        // of its own.
        QTest::newRow("C1 control") << QString::fromUtf8("/m/\u0085") << QByteArray("/m/\xc2\x85") << "$'/m/\\xC2\\x85'";
        QTest::newRow("byte 0xE9") << QStringLiteral("/m/caf\uefe9") << QByteArray("/m/caf\xe9") << "$'/m/caf\\xE9'";
        QTest::newRow("bytes beside UTF-8") << QString::fromUtf8("/m/\uefc3\u00e9\uefff")
                                            << QByteArray("/m/\xc3\xc3\xa9\xff")
                                            << QString::fromUtf8("$'/m/\\xC3\u00e9\\xFF'");
    }

    void bashWordNamesTheExactBytes()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, word);
        // The spelling is compared first; what follows asks bash itself what that spelling means.
        QCOMPARE(qv::bashWord(path), word);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // With the format '%s' printf neither interprets backslashes in its argument nor adds a
        // line feed, so its output is exactly the bytes of the word.
        const QString file = scriptFile(dir, QStringLiteral("printf '%s' ") + word);
        QProcess bash;
        bash.start(QStringLiteral("bash"), {file});
        QVERIFY(bash.waitForFinished(30000));
        QCOMPARE(bash.exitCode(), 0);
        // The output is compared as bytes. Decoding it first would lose a byte such as 0xE9 that
        // is not valid UTF-8.
        QCOMPARE(bash.readAllStandardOutput(), bytes);
    }

    // The path forms of both formats, and what each format cannot name.
    void pathForms_data()
    {
        // The path is that of the folder to be deleted. It shows up twice in each script: quoted
        // for the command, where it must name the folder exactly, and in a message, where it must
        // be readable.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("bashCommand");
        QTest::addColumn<QString>("bashEcho");
        QTest::addColumn<QString>("powerShellCommand"); // empty: left out

        // Bash needs nothing for an apostrophe inside double quotes. PowerShell's single-quoted
        // string would end there, so the apostrophe is doubled.
        QTest::newRow("apostrophe") << "/mnt/b/it's" << "rm -rf \"/mnt/b/it's\""
                                    << "echo \"--> Deleting duplicate: /mnt/b/it's\""
                                    << "Remove-Item -LiteralPath '/mnt/b/it''s' -Recurse -Force";
        // PowerShell accepts the typographic single quotes U+2018 to U+201B as string delimiters
        // too, so each of them is doubled like the plain apostrophe. To bash they are ordinary
        // letters.
        QTest::newRow("typographic quotes")
            << QString::fromUtf8("/mnt/b/\u2018a\u2019b\u201Ac\u201Bd")
            << QString::fromUtf8("rm -rf \"/mnt/b/\u2018a\u2019b\u201Ac\u201Bd\"")
            << QString::fromUtf8("echo \"--> Deleting duplicate: /mnt/b/\u2018a\u2019b\u201Ac\u201Bd\"")
            << QString::fromUtf8("Remove-Item -LiteralPath '/mnt/b/\u2018\u2018a\u2019\u2019b\u201A\u201Ac\u201B\u201Bd' -Recurse -Force");
        // The path ends in a backslash. Bash needs it doubled, or it would escape the closing
        // quote; a PowerShell single-quoted string takes it literally.
        QTest::newRow("shell specials") << "/mnt/b/\"$x`y`\\" << "rm -rf \"/mnt/b/\\\"\\$x\\`y\\`\\\\\""
                                        << "echo \"--> Deleting duplicate: /mnt/b/\\\"\\$x\\`y\\`\\\\\""
                                        << "Remove-Item -LiteralPath '/mnt/b/\"$x`y`\\' -Recurse -Force";
        // A control character would show in `cat` as whatever the terminal
        // makes of it: the command holds \xHH inside $'…', the echo line
        // shows it, and PowerShell (whose paths cannot hold it on Windows)
        // leaves the action out.
        QTest::newRow("line feed") << "/mnt/b/a\nb" << "rm -rf $'/mnt/b/a\\x0Ab'"
                                   << "echo \"--> Deleting duplicate: /mnt/b/a\\x0Ab\"" << QString();
        // The command and the message escape differently for one path: the double quote stays bare
        // inside $'…' but gets a backslash in the double-quoted echo line.
        QTest::newRow("escape and quote") << "/mnt/b/\x1b[31m\"red" << "rm -rf $'/mnt/b/\\x1B[31m\"red'"
                                          << "echo \"--> Deleting duplicate: /mnt/b/\\x1B[31m\\\"red\"" << QString();
        QTest::newRow("byte 0xE9") << QStringLiteral("/mnt/b/caf\uefe9") << "rm -rf $'/mnt/b/caf\\xE9'"
                                   << "echo \"--> Deleting duplicate: /mnt/b/caf\\xE9\"" << QString();
    }

    void pathForms()
    {
        QFETCH(QString, path);
        QFETCH(QString, bashCommand);
        QFETCH(QString, bashEcho);
        QFETCH(QString, powerShellCommand);
        // The kept folder has a plain path, so whatever differs between rows comes from the doomed
        // path alone.
        FolderMatch match = stagedMatch(QStringLiteral("/mnt/a/keep"), path);
        match.folderB.totalByteSize = 1500;
        const QHash<QUuid, FolderActionChoice> actions{{match.id, FolderActionChoice::KeepADeleteB}};
        const QString bash = bashOf({match}, actions);
        // The four spaces and the line feeds at both ends pin the whole line inside the if block,
        // so the command can hold neither more nor less than expected.
        QVERIFY2(bash.contains(QStringLiteral("\n    ") + bashCommand + QLatin1Char('\n')), qPrintable(bash));
        QVERIFY2(bash.contains(QStringLiteral("\n    ") + bashEcho + QLatin1Char('\n')), qPrintable(bash));

        const QString powerShell = powerShellOf({match}, actions);
        // An empty column marks a path that PowerShell leaves out. The bash script above must
        // still carry out the same action, so leaving out is decided for each format by itself.
        if (powerShellCommand.isEmpty()) {
            QVERIFY(!powerShell.contains(QStringLiteral("Remove-Item")));
            // The note identifies the match by its id and does not repeat the path that could not
            // be written.
            QVERIFY(powerShell.contains(
                QStringLiteral("\n# Skipped match %1 (keepADeleteB): a folder path holds a control character or a byte "
                               "that is not UTF-8; this PowerShell script names no such path\n")
                    .arg(match.id.toString(QUuid::WithoutBraces))));
            // The header counts what the script does, not what was staged: one deletion was
            // staged, none is written, and its 1500 bytes are not promised either.
            QVERIFY(powerShell.contains(QStringLiteral("# Staged Deletions: 0\n")));
            QVERIFY(powerShell.contains(QStringLiteral("# Estimated Space Reclaimed: 0 bytes\n")));
        } else {
            QVERIFY2(powerShell.contains(QStringLiteral("\n    ") + powerShellCommand + QLatin1Char('\n')),
                     qPrintable(powerShell));
            QVERIFY(powerShell.contains(QStringLiteral("# Staged Deletions: 1\n")));
        }
    }

    // Names appear only in comments, which stay one line and show control
    // characters and undecodable bytes.
    void namesInComments_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        // Line breaks in a name become spaces here, not \x0A as in a path, which keeps the comment
        // on one line. The %1 and %2 must come out unchanged: filling the name into a template and
        // then calling arg() again would replace them.
        QTest::newRow("breaks and placeholders") << "x%1\ny%2\rz" << "x%1 y%2 z";
        // The literal is split before "b" because b is a hex digit and would otherwise join \x07.
        QTest::newRow("escape sequence") << "a\x1b]0;owned\x07" "b" << "a\\x1B]0;owned\\x07b";
        QTest::newRow("undecodable byte") << QStringLiteral("caf\uefe9") << "caf\\xE9";
    }

    void namesInComments()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        FolderMatch match = stagedMatch(QStringLiteral("/mnt/a/x"), QStringLiteral("/mnt/b/x"));
        // Only folder A gets the special name; for a sync from A to B it is A's name that the
        // comment shows.
        match.folderA.name = name;
        match.onlyInAFilesCount = 5;
        const QHash<QUuid, FolderActionChoice> actions{{match.id, FolderActionChoice::SyncAToB}};
        const QString bash = bashOf({match}, actions);
        // The comment and the echo below it are matched as one piece. If a line break in the name
        // got through, the rest of the name would stand on a line of its own and run as a command.
        QVERIFY2(bash.contains(QStringLiteral("\n# Update B from A: %1 (5 unique files)\n"
                                              "echo \"--> Syncing: /mnt/a/x -> /mnt/b/x\"\n")
                                   .arg(shown)),
                 qPrintable(bash));
        const QString powerShell = powerShellOf({match}, actions);
        QVERIFY(powerShell.contains(QStringLiteral("\n# Update B from A: %1 (5 unique files)\n"
                                                   "Write-Host '--> Syncing: /mnt/a/x -> /mnt/b/x'\n")
                                        .arg(shown)));
    }

    void sameFolderDeletedTwiceCountsTwice()
    {
        // Two matches name the same folder to delete. Nothing is merged: both count, and 1500 +
        // 1500 gives 3.0 kB. When the script runs, the second block finds the folder already gone
        // and skips it, as its check for a missing folder provides.
        FolderMatch first = stagedMatch(QStringLiteral("/mnt/a/a"), QStringLiteral("/mnt/b/dup"));
        first.folderB.totalByteSize = 1500;
        FolderMatch second = stagedMatch(QStringLiteral("/mnt/a/c"), QStringLiteral("/mnt/b/dup"));
        second.folderB.totalByteSize = 1500;
        const QHash<QUuid, FolderActionChoice> actions{{first.id, FolderActionChoice::KeepADeleteB},
                                                       {second.id, FolderActionChoice::KeepADeleteB}};
        const QString script = bashOf({first, second}, actions);
        QVERIFY(script.contains(QStringLiteral("# Staged Deletions: 2\n")));
        QVERIFY(script.contains(QStringLiteral("# Estimated Space Reclaimed: 3.0 kB\n")));
        QCOMPARE(script.count(QStringLiteral("\n    rm -rf \"/mnt/b/dup\"\n")), 2);
    }

    // A session file's 1e300 reads as the largest 64-bit size; two such
    // deletions must not wrap the estimate round to a negative size.
    void reclaimedBytesStopAtTheLargestSize()
    {
        // One huge size is deleted from side B and the other from side A, so the limit must hold
        // whichever side a size is taken from.
        FolderMatch first = stagedMatch(QStringLiteral("/mnt/a/a"), QStringLiteral("/mnt/b/huge"));
        first.folderB.totalByteSize = std::numeric_limits<qint64>::max();
        FolderMatch second = stagedMatch(QStringLiteral("/mnt/a/huge2"), QStringLiteral("/mnt/b/c"));
        second.folderA.totalByteSize = std::numeric_limits<qint64>::max();
        const QHash<QUuid, FolderActionChoice> actions{{first.id, FolderActionChoice::KeepADeleteB},
                                                       {second.id, FolderActionChoice::KeepBDeleteA}};
        // buildStagedActionsScript returns the numbers along with the text, so the test can see
        // the exact sum, which the rounded "9.2 EB" in the header would hide.
        const StagedActionsScript script = ReportGenerator::buildStagedActionsScript(
            AnalysisMode::DualVolume, kRootA, kRootB, {first, second}, actions, ScriptFormat::BashRsync);
        // 9223372036854775807 bytes are 9.2 exabytes.
        QVERIFY2(script.text.contains(QStringLiteral("\n# Staged Deletions: 2\n# Staged Synchronizations: 0\n"
                                                     "# Estimated Space Reclaimed: 9.2 EB\n")),
                 qPrintable(script.text));
        QCOMPARE(script.reclaimedBytes, std::numeric_limits<qint64>::max());
    }

    // A session file can be edited or crafted: a folder path that could make
    // rm or rsync act anywhere but on the two analysed folders never reaches
    // a command; its match is named in a comment and not counted.
    void craftedFoldersAreLeftOut_data()
    {
        // "scope" decides which root each folder is held against: with CrossVolume A against root
        // A and B against root B, with InternalA or InternalB both against that one side's root.
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("scope");
        QTest::addColumn<QString>("rootA");
        QTest::addColumn<QString>("rootB");
        QTest::addColumn<QString>("pathA");
        QTest::addColumn<QString>("pathB");
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("reason"); // empty: carried out

        const int dual = int(AnalysisMode::DualVolume);
        const int single = int(AnalysisMode::SingleVolume);
        const int cross = int(MatchScope::CrossVolume);
        const int internalA = int(MatchScope::InternalA);
        const int internalB = int(MatchScope::InternalB);
        const int keepA = int(FolderActionChoice::KeepADeleteB);
        const int keepB = int(FolderActionChoice::KeepBDeleteA);
        const int syncAToB = int(FolderActionChoice::SyncAToB);
        const int syncBToA = int(FolderActionChoice::SyncBToA);
        const QString notAbsolute = QStringLiteral("its folder paths are not both absolute");
        const QString badSegment = QStringLiteral("a folder path holds an empty, \".\" or \"..\" segment");
        const QString r = QStringLiteral("/r");
        const QString ra = QStringLiteral("/r/a");
        const QString rb = QStringLiteral("/r/b");

        // The plain case. Each row has "victim" in at least one of its folder paths, which is how
        // the test later finds out whether a command touches them.
        QTest::newRow("plain pair") << dual << cross << ra << rb << "/r/a/victim" << "/r/b/victim" << keepA << QString();
        // Roots are cleaned before they are compared: "/r//a/" counts as "/r/a" and "/r/./b" as
        // "/r/b". Folder paths get no such treatment, as the rows with dots and empty segments
        // show.
        QTest::newRow("roots written loosely") << dual << cross << "/r//a/" << "/r/./b" << "/r/a/victim"
                                               << "/r/b/victim" << keepB << QString();
        // A folder that is the analysed root itself counts as lying inside it, so the test for the
        // root must allow equality.
        QTest::newRow("the roots themselves") << dual << cross << "/r/a/victim" << "/r/b/victim" << "/r/a/victim"
                                              << "/r/b/victim" << keepA << QString();
        // Compared as text, this path begins with "/r/b/" and would pass for a folder in the root,
        // yet it leads to /etc.
        QTest::newRow("dot-dot escape") << dual << cross << ra << rb << "/r/a/victim" << "/r/b/../../etc" << keepA
                                        << badSegment;
        // The path resolves to /r/a/victim, inside the root, and is refused all the same. The rule
        // looks at the segments as written and does not ask where they lead.
        QTest::newRow("dot-dot inside the root") << dual << cross << ra << rb << "/r/a/x/../victim" << "/r/b/victim"
                                                 << syncAToB << badSegment;
        QTest::newRow("dot segment") << dual << cross << ra << rb << "/r/a/victim" << "/r/b/./victim" << keepA
                                     << badSegment;
        QTest::newRow("empty segment") << dual << cross << ra << rb << "/r/a//victim" << "/r/b/victim" << keepB
                                       << badSegment;
        // The trailing slash leaves an empty last segment, so it falls under the same rule as a
        // doubled slash.
        QTest::newRow("trailing slash") << dual << cross << ra << rb << "/r/a/victim" << "/r/b/victim/" << syncBToA
                                        << badSegment;
        // Root B is "/" here, so the folder does lie inside its root; it takes a rule of its own
        // to refuse it.
        QTest::newRow("file system root") << dual << cross << r << QStringLiteral("/") << "/r/victim" << "/" << keepA
                                          << "a folder path is the file system's root";
        // Both roots are /r in this row and the next two, so each folder passes the test for its
        // root and only the relation between the two folders can refuse the match.
        QTest::newRow("same folder both sides") << dual << cross << r << r << "/r/victim" << "/r/victim" << keepA
                                                << "both folders are the same path";
        QTest::newRow("B inside A") << dual << cross << r << r << "/r/victim" << "/r/victim/copy" << keepA
                                    << "one folder lies inside the other";
        // A sync is refused as well: copying a folder into its own subfolder or out of it is ruled
        // out, not just deleting.
        QTest::newRow("A inside B") << dual << cross << r << r << "/r/victim/copy" << "/r/victim" << syncBToA
                                    << "one folder lies inside the other";
        QTest::newRow("B outside its root") << dual << cross << ra << rb << "/r/a/victim" << "/etc/victim" << keepA
                                            << "folder B lies outside the analysed root of side B";
        // "/r/bb" begins with the characters "/r/b". The comparison has to end at a segment
        // boundary, or this neighbour would pass for a folder inside the root.
        QTest::newRow("name that only starts like the root")
            << dual << cross << ra << rb << "/r/a/victim" << "/r/bb/victim" << keepA
            << "folder B lies outside the analysed root of side B";
        // Both folders lie in an analysed root, but A lies in the wrong one: with a match across
        // volumes, each folder must be in the root of its own side.
        QTest::newRow("A in B's root") << dual << cross << ra << rb << "/r/b/victim" << "/r/b/other" << keepB
                                       << "folder A lies outside the analysed root of side A";
        QTest::newRow("inside A: both in A") << dual << internalA << ra << rb << "/r/a/victim" << "/r/a/other" << keepA
                                             << QString();
        // The same two paths are accepted as a match across volumes; it is the scope InternalA
        // that makes folder B wrong here.
        QTest::newRow("inside A: B elsewhere") << dual << internalA << ra << rb << "/r/a/victim" << "/r/b/victim"
                                               << keepA << "folder B lies outside the analysed root of side A";
        QTest::newRow("inside B: both in B") << dual << internalB << ra << rb << "/r/b/victim" << "/r/b/other" << keepB
                                             << QString();
        QTest::newRow("inside B: A elsewhere") << dual << internalB << ra << rb << "/r/a/victim" << "/r/b/victim"
                                               << syncAToB << "folder A lies outside the analysed root of side B";
        QTest::newRow("one volume: its one root") << single << internalA << ra << QString() << "/r/a/victim"
                                                  << "/r/a/other" << keepA << QString();
        // With one volume the mode outweighs the scope: both folders must lie in root A even
        // though the match says CrossVolume and a usable root B is given.
        QTest::newRow("one volume: B's root means nothing")
            << single << cross << ra << rb << "/r/a/victim" << "/r/b/victim" << keepA
            << "folder B lies outside the analysed root of side A";
        // Without an absolute root there is nothing to hold the folder against, so the match is
        // left out and not waved through.
        QTest::newRow("root B missing") << dual << cross << ra << QString() << "/r/a/victim" << "/r/b/victim" << keepA
                                        << "the analysed root of side B is not an absolute path";
        QTest::newRow("root A relative") << dual << cross << "r/a" << rb << "/r/a/victim" << "/r/b/victim" << keepA
                                         << "the analysed root of side A is not an absolute path";
        QTest::newRow("relative folder") << dual << cross << ra << rb << "/r/a/victim" << "victim" << keepA
                                         << notAbsolute;
        QTest::newRow("empty folder") << dual << cross << ra << rb << "" << "/r/b/victim" << syncAToB << notAbsolute;
        // Qt calls a path that starts with a colon absolute, since it names an embedded resource.
        // No shell knows such paths, so QDir::isAbsolutePath alone cannot decide this.
        QTest::newRow("resource path") << dual << cross << ra << rb << ":/r/a/victim" << "/r/b/victim" << keepB
                                       << notAbsolute;
        // Read only up to the NUL, this path is /r/b, the whole root of side B. QChar(0) keeps the
        // character inside the QString, which may hold one anywhere.
        QTest::newRow("NUL cuts the path short")
            << dual << cross << ra << rb << "/r/a/victim" << QStringLiteral("/r/b") + QChar(0) + QStringLiteral("/victim")
            << keepA << "a folder path holds a character that no file name holds";
        // 0xD800 is the first half of a surrogate pair. Without its second half it has no UTF-8
        // form, so no file name can be written from it.
        QTest::newRow("lone surrogate") << dual << cross << ra << rb << "/r/a/victim"
                                        << QStringLiteral("/r/b/victim") + QChar(0xD800) << keepA
                                        << "a folder path holds a character that no file name holds";
    }

    void craftedFoldersAreLeftOut()
    {
        QFETCH(int, mode);
        QFETCH(int, scope);
        QFETCH(QString, rootA);
        QFETCH(QString, rootB);
        QFETCH(QString, pathA);
        QFETCH(QString, pathB);
        QFETCH(int, action);
        QFETCH(QString, reason);

        FolderMatch crafted = stagedMatch(pathA, pathB);
        crafted.scope = static_cast<MatchScope>(scope);
        crafted.folderA.name = QStringLiteral("victim");
        crafted.folderB.name = QStringLiteral("victim");
        // Both sides get 7000 bytes, so a deletion adds the same amount in either direction.
        crafted.folderA.totalByteSize = 7000;
        crafted.folderB.totalByteSize = 7000;
        // A sound match beside it, inside one side whose root is usable.
        const bool inA = QDir::isAbsolutePath(rootA);
        // The sound match needs a root that is absolute and free of loose segments: "/r//a/"
        // becomes "/r/a". In the row whose root A is relative, root B is used and the scope
        // changes with it.
        const QString goodRoot = QDir::cleanPath(inA ? rootA : rootB);
        // A root of "/" joined with "/keep" would give "//keep", whose empty segment would get the
        // sound match left out too.
        const QString goodBase = goodRoot == QLatin1String("/") ? QString() : goodRoot;
        FolderMatch good = stagedMatch(goodBase + QStringLiteral("/keep"), goodBase + QStringLiteral("/old"));
        good.scope = inA ? MatchScope::InternalA : MatchScope::InternalB;
        good.folderB.totalByteSize = 1500;
        const auto staged = static_cast<FolderActionChoice>(action);
        const QHash<QUuid, FolderActionChoice> actions{{crafted.id, staged}, {good.id, FolderActionChoice::KeepADeleteB}};
        const bool leftOut = !reason.isEmpty();
        const bool craftedSync = staged == FolderActionChoice::SyncAToB || staged == FolderActionChoice::SyncBToA;

        // Both formats must decide alike about each row: none of these reasons depends on the
        // script's language.
        for (const ScriptFormat format : {ScriptFormat::BashRsync, ScriptFormat::PowerShellRobocopy}) {
            const StagedActionsScript script = ReportGenerator::buildStagedActionsScript(
                static_cast<AnalysisMode>(mode), rootA, rootB, {crafted, good}, actions, format);
            // The note is matched with the blank line after it, so it forms a block of its own. In
            // rows that are carried out the reason is empty and no such note may appear.
            const QString note = QStringLiteral("\n# Skipped match %1 (%2): %3\n\n")
                                     .arg(crafted.id.toString(QUuid::WithoutBraces), folderActionChoiceText(staged), reason);
            QCOMPARE(script.text.contains(note), leftOut);

            // The good match always counts; the crafted one only when sound.
            const int deletions = 1 + (!leftOut && !craftedSync ? 1 : 0);
            // A crafted match adds to one of the two counts at most, and to neither when it is
            // left out.
            const int syncs = !leftOut && craftedSync ? 1 : 0;
            // The sound deletion alone gives 1500 bytes; a carried-out crafted deletion makes it
            // 1500 + 7000 = 8500, and a crafted sync adds nothing.
            const qint64 bytes = 1500 + (!leftOut && !craftedSync ? 7000 : 0);
            // The returned numbers are checked here and the header text below, so the two cannot
            // drift apart.
            QCOMPARE(script.deletions, deletions);
            QCOMPARE(script.synchronizations, syncs);
            QCOMPARE(script.reclaimedBytes, bytes);
            QVERIFY(script.text.contains(QStringLiteral("# Staged Deletions: %1\n# Staged Synchronizations: %2\n")
                                             .arg(deletions)
                                             .arg(syncs)));

            // Only a carried-out crafted match names its folders in a command.
            const QStringList commands = commandLines(script.text);
            // The search covers command lines only, because the titles in comments hold the folder
            // name "victim" as well.
            const QStringList naming = commands.filter(QStringLiteral("victim"));
            QCOMPARE(naming.isEmpty(), leftOut);
            // Leaving out one match must not take the next one with it: the sound deletion still
            // has its commands.
            QVERIFY(!commands.filter(QStringLiteral("/old")).isEmpty());
        }
    }

    void scriptFileBytes()
    {
        // The text has to go beyond ASCII, since plain ASCII reads the same in most encodings and
        // would not show why the leading bytes matter.
        const QString script = QString::fromUtf8("# \u041F\u0430\u043F\u043A\u0430 \u5199\u771F\nWrite-Host 'x'");
        const QByteArray utf8 = script.toUtf8();
        // Windows PowerShell reads a script without a byte order mark in the system's code page,
        // which would garble paths outside ASCII. The three bytes EF BB BF mark the file as UTF-8.
        QCOMPARE(ReportGenerator::scriptFileBytes(script, ScriptFormat::PowerShellRobocopy),
                 QByteArray("\xEF\xBB\xBF") + utf8);
        // Bash gets no mark: with any byte before "#!", the system would no longer recognise the
        // interpreter line.
        QCOMPARE(ReportGenerator::scriptFileBytes(script, ScriptFormat::BashRsync), utf8);
    }

    void generatedBashPassesTheCheckers()
    {
        // Without shellcheck the whole test is skipped, the syntax check by bash -n included.
        const QString shellcheck = QStandardPaths::findExecutable(QStringLiteral("shellcheck"));
        if (shellcheck.isEmpty())
            QSKIP("shellcheck is not installed");
        Plan plan = mixedPlan();
        // The names mix quotes, substitutions, wildcards, control characters and an undecodable
        // byte. The last also holds the typed text \x41, which has to survive as four characters
        // although the escape before it forces the $'…' form. None contains a slash, so each stays
        // one path segment.
        const QStringList nasty{QStringLiteral("q\"uote $(touch pwned) `id` \\back"), QStringLiteral("line\nfeed 'it' bang!"),
                                QStringLiteral("${HOME} $1 *?[a] ~ -rf"), QStringLiteral("tab\there;&|<>"),
                                QStringLiteral("\x1b[2Jcaf\uefe9 '\\x41'")};
        for (int i = 0; i < plan.matches.size(); ++i) {
            // The names are appended to the plan's paths, so the folders stay below their roots.
            // Side B takes the next name in the list, which gives every match two different ones;
            // the fifth wraps round to the first for B.
            plan.matches[i].folderA.path += QLatin1Char('/') + nasty.at(i % nasty.size());
            plan.matches[i].folderB.path += QLatin1Char('/') + nasty.at((i + 1) % nasty.size());
            plan.matches[i].folderA.name = nasty.at(i % nasty.size());
            plan.matches[i].folderB.name = nasty.at((i + 1) % nasty.size());
        }
        const QString script = bashOf(plan.matches, plan.actions);
        // Makes sure that all four actions were written. If matches were left out, the checkers
        // would pass on a script that holds none of the difficult names.
        QVERIFY(script.contains(QStringLiteral("# Staged Deletions: 2\n# Staged Synchronizations: 2\n")));
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = scriptFile(dir, script);
        QVERIFY(!path.isEmpty());

        QProcess syntax;
        // With -n bash parses the script without running it, so nothing is copied or deleted.
        syntax.start(QStringLiteral("bash"), {QStringLiteral("-n"), path});
        QVERIFY(syntax.waitForFinished());
        // The exit code means something only after a normal exit, so the status is tested first.
        QVERIFY2(syntax.exitStatus() == QProcess::NormalExit && syntax.exitCode() == 0,
                 syntax.readAllStandardError().constData());

        // The severity "style" is shellcheck's lowest threshold, so any finding other than the
        // excluded one makes it exit with a code above 0. It prints its findings to standard
        // output, unlike bash, whose syntax errors go to standard error.
        QProcess lint;
        // SC2028 warns that echo might expand backslashes; bash's builtin echo
        // prints them as they are, which tst_stagedactionsrun checks on real
        // output.
        lint.start(shellcheck, {QStringLiteral("--severity=style"), QStringLiteral("--exclude=SC2028"), path});
        QVERIFY(lint.waitForFinished(60000));
        QVERIFY2(lint.exitStatus() == QProcess::NormalExit && lint.exitCode() == 0,
                 lint.readAllStandardOutput().constData());
    }
};

// The guiless main creates a QCoreApplication, so the test runs without a display. The moc file is
// included below because the Q_OBJECT class is defined in a .cpp file, and it must come after the
// class.
QTEST_GUILESS_MAIN(tst_StagedActionsScript)
#include "tst_stagedactionsscript.moc"
