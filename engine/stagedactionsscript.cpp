// The staged-actions script: bash with rsync and rm, or PowerShell with
// robocopy and Remove-Item. A script is run long after it was made, so every
// deletion first checks, at run time, that the folder it keeps is still
// there and still holds what the match said; a deletion that fails its check
// is skipped, the script goes on, and it ends with a failure status and the
// number it skipped.

#include "reportgenerator.h"

#include "saturatingmath.h"
#include "scannerengine.h"
#include "scriptquoting.h"
#include "stagedactionrules.h"

#include "platform/platform.h"

#include <QDateTime>
#include <QMap>
#include <QStringList>

namespace qv {

namespace {

// Sizes appear only in comment lines of the script, so the wording that platform::formatFileSize
// picks never reaches a command.
QString sizeText(qint64 bytes)
{
    return platform::formatFileSize(bytes);
}

// A comment stays one line, and shows every control character and every
// byte that is not UTF-8 as \xHH.
QString commentName(QString name)
{
    // Line breaks turn into blanks before visibleText sees them, so a name made of a, a newline
    // and b reads as "a b" instead of carrying an escape. A raw line break would end the comment
    // and leave the rest of the name as a command.
    name.replace(QLatin1Char('\n'), QLatin1Char(' '));
    name.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return visibleText(name);
}

// A path as text between double quotes of a bash echo line. The \xHH that
// show unprintable characters are added after the escaping, so that the line
// reads as the text it prints.
QString bashShown(const QString &path)
{
    return visibleText(escapeBashDoubleQuoted(path));
}

// The two signs of "# " and the 78 that follow make a line of 80 columns. The string is built on
// the first call and handed out by reference afterwards.
const QString &equalsRule()
{
    static const QString rule = QStringLiteral("# ") + QString(78, QLatin1Char('='));
    return rule;
}

const QString &hyphenRule()
{
    static const QString rule = QStringLiteral("# ") + QString(78, QLatin1Char('-'));
    return rule;
}

// Together with isDeletion this decides what counts as staged: an action for which both are false,
// such as NoAction, leaves no trace in the script. It also picks the phase an action is written
// to.
bool isSync(FolderActionChoice action)
{
    return action == FolderActionChoice::SyncAToB || action == FolderActionChoice::SyncBToA;
}

bool isDeletion(FolderActionChoice action)
{
    return action == FolderActionChoice::KeepADeleteB || action == FolderActionChoice::KeepBDeleteA;
}

// For each ASCII letter, the other characters whose lower case is that
// letter alone (the Kelvin sign for k): a name spelled with one is noise to
// the scanner too.
const QMap<char16_t, QStringList> &lowerCaseVariants()
{
    // The search goes through more than a million code points, so it runs once, on the first call,
    // and the map is kept.
    static const QMap<char16_t, QStringList> variants = [] {
        QMap<char16_t, QStringList> found;
        // It starts above ASCII because noisePatterns writes the ordinary upper-case letter
        // itself, as in [kK]. Listing it here as well would only double the patterns.
        for (char32_t codePoint = 0x80; codePoint <= 0x10FFFF; ++codePoint) {
            // Surrogates are halves of UTF-16 pairs and not characters, so they have no case to
            // look up.
            if (codePoint >= 0xD800 && codePoint <= 0xDFFF)
                continue;
            // The mapping of a single code point is a cheap first filter, so that strings are
            // built only for the few characters that may end up as an ASCII letter.
            const char32_t simple = QChar::toLower(codePoint);
            if (simple >= 0x80 || !QChar::isLetter(simple))
                continue;
            const QString text = QString::fromUcs4(&codePoint, 1);
            const QString lower = text.toLower();
            // The string conversion can give more than one character where Unicode defines a
            // longer lower case, as for the dotted capital I, which becomes i and a combining dot.
            // Such a character does not spell the plain letter and stays out.
            if (lower.size() == 1 && lower.at(0).unicode() == simple)
                found[char16_t(simple)].append(text);
        }
        return found;
    }();
    return variants;
}

// rsync patterns (wildmatch, case-sensitive, byte-wise) that match exactly
// the names the scanner takes for noise: every spelling whose lower case is
// a noise name, and every name that starts with the noise prefix.
QStringList noisePatterns()
{
    // A backslash makes a wildmatch special character stand for itself: a*b becomes a\*b, which
    // matches that one name and not everything between a and b.
    const auto literal = [](QChar c) {
        if (c == u'*' || c == u'?' || c == u'[' || c == u'\\')
            return QString(QLatin1Char('\\')) + c;
        return QString(c);
    };
    QStringList patterns;
    for (const QString &name : ScannerEngine::noiseNames()) {
        // The list starts with one empty spelling, since each round extends what is there and an
        // empty list would stay empty. Every character multiplies the spellings by its choices:
        // "ok" gives [oO] after the first round, then [oO][kK] and [oO] followed by the Kelvin
        // sign.
        QStringList spellings{QString()};
        for (const QChar c : name) {
            QStringList choices;
            // Only lower-case ASCII letters get both cases; any other character must match as it
            // stands. The noise names therefore have to be given in lower case, or a pattern would
            // miss their other spellings.
            if (c >= u'a' && c <= u'z') {
                choices << QStringLiteral("[") + c + c.toUpper() + QLatin1Char(']');
                // A variant beyond ASCII takes several bytes in UTF-8, and a bracket set compared
                // byte by byte cannot hold it as one character. It therefore becomes a spelling of
                // its own instead of a third member of the set.
                choices << lowerCaseVariants().value(c.unicode());
            } else {
                choices << literal(c);
            }
            QStringList longer;
            for (const QString &spelling : std::as_const(spellings)) {
                for (const QString &choice : std::as_const(choices))
                    longer << spelling + choice;
            }
            spellings = longer;
        }
        patterns << spellings;
    }
    QString prefix;
    for (const QChar c : QString(ScannerEngine::noiseNamePrefix()))
        prefix += literal(c);
    // The prefix went through the same escaping, so this last star is its only wildcard.
    patterns << prefix + QLatin1Char('*');
    return patterns;
}

// Single-quoted text for bash: a single quote ends the quotes, is escaped,
// and opens them again.
QString bashSingleQuoted(const QString &text)
{
    QString quoted = text;
    // For example, it's becomes 'it'\''s', which bash joins into one word again.
    quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// The exclude options of the rsync check, built once.
const QString &rsyncNoiseExcludes()
{
    // Each option is put after a blank and mid(1) drops the first one. The patterns are quoted
    // because the text is pasted between the parentheses of a bash array, where a bare star or
    // bracket could be expanded to file names in the current folder.
    static const QString options = [] {
        QString text;
        for (const QString &pattern : noisePatterns())
            text += QStringLiteral(" --exclude=") + bashSingleQuoted(pattern);
        return text.mid(1);
    }();
    return options;
}

// The PowerShell array of the lower-case noise names.
const QString &powerShellNoiseNames()
{
    // The deletion blocks look names up with -ccontains, which respects case, so they lower-case
    // each part of a path before they compare it with this array.
    static const QString array = [] {
        QStringList quoted;
        for (const QString &name : ScannerEngine::noiseNames())
            quoted << QLatin1Char('\'') + powerShellSingleQuoted(name) + QLatin1Char('\'');
        return QStringLiteral("@(") + quoted.join(QStringLiteral(", ")) + QLatin1Char(')');
    }();
    return array;
}

// These texts are pasted unescaped between double quotes in bash and single quotes in PowerShell.
// A new or changed reason must not contain quotes, a dollar sign, a backtick or a backslash.
const QString kMissingKeptReason = QStringLiteral("the kept folder is missing (a drive not mounted, a folder moved or deleted)");
const QString kMissingDoomedReason = QStringLiteral("the folder to delete is missing");
const QString kSameFolderReason = QStringLiteral("both paths lead to the same folder");
const QString kLackingReason =
    QStringLiteral("the kept folder lacks files of the folder to delete, or holds them at another size");
const QString kNoFilesReason = QStringLiteral("the kept folder holds no files");

// One deletion: `fullCheck` asks that the kept folder still holds every file
// of the deleted one with the same relative path and size (noise names left
// out); otherwise it must only hold a file.
QStringList bashDeletionBlock(const QString &comment, const QString &keptPath, const QString &deletedPath,
                              bool fullCheck)
{
    // These two words carry no trailing slash, which matters when a path is a symbolic link: rm
    // -rf then removes the link and not what it points to. The rsync and find checks add the
    // slash, so they look at the contents behind a link.
    const QString kept = bashWord(keptPath);
    const QString doomed = bashWord(deletedPath);
    // The first check that fails sets the reason and the later ones do not run, so the comparison
    // only ever sees two existing folders. The reason is emptied first, or one left by the block
    // before would block this deletion. The -ef test compares device and inode and so catches one
    // folder reached by two paths; comparing it with itself would find nothing missing, and the
    // deletion would take the only copy. Being conditions, failed checks do not trigger set -e.
    QStringList lines{
        comment,
        QStringLiteral("skip_reason=\"\""),
        QStringLiteral("if [[ ! -d %1 ]]; then").arg(kept),
        QStringLiteral("    skip_reason=\"%1\"").arg(kMissingKeptReason),
        QStringLiteral("elif [[ ! -d %1 ]]; then").arg(doomed),
        QStringLiteral("    skip_reason=\"%1\"").arg(kMissingDoomedReason),
        QStringLiteral("elif [[ %1 -ef %2 ]]; then").arg(kept, doomed),
        QStringLiteral("    skip_reason=\"%1\"").arg(kSameFolderReason),
    };
    // The deleted folder is the source and the kept one the target, so whatever rsync would copy
    // is what the kept side lacks; extra files there do not matter. The trailing slashes compare
    // the contents and not the folders themselves. With 2>&1 a warning also lands in the variable,
    // so it prevents the deletion even when rsync ends with status zero. The array noise_excludes
    // must have been set by the lines of cleanupStart.
    if (fullCheck) {
        // rsync -n lists each file of the deleted folder that the kept one
        // lacks or holds at another size; an error is a failed check too.
        lines << QStringLiteral("elif ! missing=$(rsync -rln --size-only --out-format='%n' \"${noise_excludes[@]}\" ")
                     + bashWord(deletedPath + QLatin1Char('/')) + QLatin1Char(' ')
                     + bashWord(keptPath + QLatin1Char('/')) + QStringLiteral(" 2>&1); then")
              << QStringLiteral("    skip_reason=\"rsync could not compare the two folders\"")
              << QStringLiteral("elif [[ -n \"$missing\" ]]; then")
              << QStringLiteral("    skip_reason=\"%1\"").arg(kLackingReason);
    } else {
        // The search stops at the first entry that is not a folder, so a large tree costs little.
        // If find fails before it prints anything, the output is empty and the deletion is
        // skipped.
        lines << QStringLiteral("elif [[ -z \"$(find %1 ! -type d -print -quit)\" ]]; then")
                     .arg(bashWord(keptPath + QLatin1Char('/')))
              << QStringLiteral("    skip_reason=\"%1\"").arg(kNoFilesReason);
    }
    // The rm stands outside any condition, so under set -e a failed deletion ends the script,
    // while a failed check is only counted. The count is raised by an assignment, whose status is
    // zero; a bare ((skipped_deletions++)) would return 1 when counting from zero and end the
    // script.
    lines << QStringLiteral("fi") << QStringLiteral("if [[ -z \"$skip_reason\" ]]; then")
          << QStringLiteral("    echo \"--> Deleting duplicate: %1\"").arg(bashShown(deletedPath))
          << QStringLiteral("    rm -rf %1").arg(doomed) << QStringLiteral("else")
          << QStringLiteral("    echo \"--> Skipped deleting %1 (kept folder: %2): $skip_reason\" >&2")
                 .arg(bashShown(deletedPath), bashShown(keptPath))
          << QStringLiteral("    skipped_deletions=$((skipped_deletions + 1))") << QStringLiteral("fi");
    return lines;
}

// Makes the same decision as the bash block, with one more way to skip: the checks run inside try,
// and as the script sets $ErrorActionPreference to Stop, an unreadable folder or any other cmdlet
// error lands in catch and becomes the reason. Remove-Item comes after the try, so its failure
// stops the script instead of counting as a skip.
QStringList powerShellDeletionBlock(const QString &comment, const QString &keptPath, const QString &deletedPath,
                                    bool fullCheck)
{
    // The escaped paths are only valid between single quotes, where PowerShell expands nothing;
    // every line below that uses them keeps to that.
    const QString kept = powerShellSingleQuoted(keptPath);
    const QString doomed = powerShellSingleQuoted(deletedPath);
    // -LiteralPath keeps brackets in a folder name from acting as wildcards, and -Force lets
    // hidden folders be found. The roots lose their trailing separators so that cutting off their
    // length leaves comparable relative paths: C:\keep and C:\keep\sub\x.txt give \sub\x.txt. The
    // -eq test ignores case, so C:\Data and c:\data count as one folder.
    QStringList lines{
        comment,
        QStringLiteral("$skipReason = $null"),
        QStringLiteral("try {"),
        QStringLiteral("    if (-not (Test-Path -LiteralPath '%1' -PathType Container)) {").arg(kept),
        QStringLiteral("        $skipReason = '%1'").arg(kMissingKeptReason),
        QStringLiteral("    } elseif (-not (Test-Path -LiteralPath '%1' -PathType Container)) {").arg(doomed),
        QStringLiteral("        $skipReason = '%1'").arg(kMissingDoomedReason),
        QStringLiteral("    } else {"),
        QStringLiteral("        $keptRoot = (Get-Item -LiteralPath '%1' -Force).FullName.TrimEnd('\\', '/')").arg(kept),
        QStringLiteral("        $doomedRoot = (Get-Item -LiteralPath '%1' -Force).FullName.TrimEnd('\\', '/')")
            .arg(doomed),
        QStringLiteral("        if ($keptRoot -eq $doomedRoot) {"),
        QStringLiteral("            $skipReason = '%1'").arg(kSameFolderReason),
    };
    // The sizes of the kept files are stored by relative path, then each file of the doomed folder
    // is looked up. A missing entry gives $null, which differs from every number, even 0, so one
    // comparison catches both an absent file and another size. The noise test covers each part of
    // the relative path, so a file inside a noise folder is left out too; the root's own name is
    // cut off before and plays no part.
    if (fullCheck) {
        lines << QStringLiteral("        } else {")
              << QStringLiteral("            $keptSizes = @{}")
              << QStringLiteral("            foreach ($file in Get-ChildItem -LiteralPath $keptRoot -Recurse -File -Force) {")
              << QStringLiteral("                $keptSizes[$file.FullName.Substring($keptRoot.Length)] = $file.Length")
              << QStringLiteral("            }")
              << QStringLiteral("            foreach ($file in Get-ChildItem -LiteralPath $doomedRoot -Recurse -File -Force) {")
              << QStringLiteral("                $relative = $file.FullName.Substring($doomedRoot.Length)")
              << QStringLiteral("                $noise = $relative.Split([char[]]'\\/', [System.StringSplitOptions]::RemoveEmptyEntries) |")
              << QStringLiteral("                    Where-Object { $_.ToLowerInvariant().StartsWith('%1', [System.StringComparison]::Ordinal) -or $noiseNames -ccontains $_.ToLowerInvariant() }")
                     .arg(powerShellSingleQuoted(ScannerEngine::noiseNamePrefix()))
              << QStringLiteral("                if (-not $noise -and $keptSizes[$relative] -ne $file.Length) {")
              << QStringLiteral("                    $skipReason = '%1'").arg(kLackingReason)
              << QStringLiteral("                    break") << QStringLiteral("                }")
              << QStringLiteral("            }") << QStringLiteral("        }");
    } else {
        // Select-Object ends the listing at the first file. An empty file counts as well, because
        // the test is on the file object and not on its length.
        lines << QStringLiteral("        } elseif (-not (Get-ChildItem -LiteralPath $keptRoot -Recurse -File -Force | Select-Object -First 1)) {")
              << QStringLiteral("            $skipReason = '%1'").arg(kNoFilesReason) << QStringLiteral("        }");
    }
    // The first brace closes the else branch opened before the two roots were read; both variants
    // above close only their own inner braces. The warning is put together in parentheses because
    // the reason is known only when the script runs, while the paths are fixed now.
    lines << QStringLiteral("    }") << QStringLiteral("} catch {")
          << QStringLiteral("    $skipReason = 'the two folders could not be compared: ' + $_.Exception.Message")
          << QStringLiteral("}") << QStringLiteral("if ($null -eq $skipReason) {")
          << QStringLiteral("    Write-Host '--> Deleting duplicate: %1'").arg(doomed)
          << QStringLiteral("    Remove-Item -LiteralPath '%1' -Recurse -Force").arg(doomed) << QStringLiteral("} else {")
          << QStringLiteral("    Write-Warning ('--> Skipped deleting %1 (kept folder: %2): ' + $skipReason)")
                 .arg(doomed, kept)
          << QStringLiteral("    $skippedDeletions++") << QStringLiteral("}");
    return lines;
}

// Neither tool is told to delete, so a sync only adds files and replaces older ones: --update and
// /XO leave a file alone when the target's copy is newer. The slashes make rsync copy the contents
// of one folder into the other instead of creating the source folder inside it; robocopy does this
// without them. Both paths go into one arg call, since in a chain a %2 within the first path would
// be taken for a placeholder.
QStringList syncBlock(const QString &comment, const QString &fromPath, const QString &toPath, bool bash)
{
    if (bash) {
        return {comment,
                QStringLiteral("echo \"--> Syncing: %1 -> %2\"").arg(bashShown(fromPath), bashShown(toPath)),
                QStringLiteral("rsync -avh --update %1 %2")
                    .arg(bashWord(fromPath + QLatin1Char('/')), bashWord(toPath + QLatin1Char('/')))};
    }
    const QString from = powerShellSingleQuoted(fromPath);
    const QString to = powerShellSingleQuoted(toPath);
    // Robocopy reports success with codes below 8, for example 1 when files were copied, so only 8
    // and above throw. That ends the script before the deletions, as set -e does after a failed
    // rsync.
    return {comment, QStringLiteral("Write-Host '--> Syncing: %1 -> %2'").arg(from, to),
            QStringLiteral("robocopy '%1' '%2' /E /XO /COPY:DAT /R:2 /W:2 /MT").arg(from, to),
            QStringLiteral("if ($LASTEXITCODE -ge 8) { throw \"Robocopy failed with code $LASTEXITCODE\" }")};
}

// The comment lines are the same in both formats; only the path forms and
// the commands differ.
QStringList actionBlock(const FolderMatch &match, FolderActionChoice action, bool bash)
{
    const QString &a = match.folderA.path;
    const QString &b = match.folderB.path;
    // The strict comparison is asked for only where the category says the kept side has
    // everything. For other matches it would fail by design, so those deletions only require that
    // the kept folder holds a file.
    const bool fullCheck = keptSideHoldsEverything(match.category, action);
    // Both builders must keep the same parameter list, or this choice between them no longer
    // compiles.
    const auto deletion = bash ? bashDeletionBlock : powerShellDeletionBlock;
    switch (action) {
    // The kept path comes first and the deleted one second. Both are plain strings, so the
    // compiler would not notice a swap that deletes the wrong folder. Name and size in the comment
    // are those of the deleted side.
    case FolderActionChoice::KeepADeleteB:
        return deletion(QStringLiteral("# Keep A, Delete redundant B: %1 (reclaims %2)")
                            .arg(commentName(match.folderB.name), sizeText(match.folderB.totalByteSize)),
                        a, b, fullCheck);
    case FolderActionChoice::KeepBDeleteA:
        return deletion(QStringLiteral("# Keep B, Delete redundant A: %1 (reclaims %2)")
                            .arg(commentName(match.folderA.name), sizeText(match.folderA.totalByteSize)),
                        b, a, fullCheck);
    // The count is of files found only in the source folder; files that a sync would update are
    // not part of it.
    case FolderActionChoice::SyncAToB:
        return syncBlock(QStringLiteral("# Update B from A: %1 (%2 unique files)")
                             .arg(commentName(match.folderA.name), QString::number(match.onlyInAFilesCount)),
                         a, b, bash);
    case FolderActionChoice::SyncBToA:
        return syncBlock(QStringLiteral("# Update A from B: %1 (%2 unique files)")
                             .arg(commentName(match.folderB.name), QString::number(match.onlyInBFilesCount)),
                         b, a, bash);
    // The caller filters out everything but the four staged actions, so an empty block is only a
    // fallback.
    default:
        return {};
    }
}

// Before the first deletion: the count of skipped deletions starts at zero,
// not from whatever the environment holds under that name, and the noise
// names that every check leaves out are set once.
QStringList cleanupStart(bool bash)
{
    const QString comment = QStringLiteral("# Operating-system clutter that the analysis ignores; the checks ignore it too.");
    if (bash) {
        // The options stay unquoted as a whole, so that each becomes its own array element. The
        // deletion blocks expand them one by one with "${noise_excludes[@]}".
        return {QStringLiteral("skipped_deletions=0"), comment,
                QStringLiteral("noise_excludes=(") + rsyncNoiseExcludes() + QLatin1Char(')')};
    }
    return {QStringLiteral("$skippedDeletions = 0"), comment, QStringLiteral("$noiseNames = ") + powerShellNoiseNames()};
}

// After the last deletion: a script that skipped any ends with a failure
// status and says how many.
QStringList skippedDeletionsEnding(int deletions, bool bash)
{
    // The total is written in as a number now, while the skipped count is read when the script
    // runs. The exit comes before the closing success message, which therefore does not appear
    // after a skip.
    if (bash) {
        return {QStringLiteral("if (( skipped_deletions > 0 )); then"),
                QStringLiteral("    echo \"--> Skipped ${skipped_deletions} of %1 staged deletions; their folders "
                               "are left as they were.\" >&2")
                    .arg(deletions),
                QStringLiteral("    exit 1"), QStringLiteral("fi")};
    }
    return {QStringLiteral("if ($skippedDeletions -gt 0) {"),
            QStringLiteral("    Write-Warning \"--> Skipped $skippedDeletions of %1 staged deletions; their folders "
                           "are left as they were.\"")
                .arg(deletions),
            QStringLiteral("    exit 1"), QStringLiteral("}")};
}

} // namespace

// Goes through the matches once, sorting the blocks into two lists and counting as it goes, and
// then puts the script together: header, synchronizations, deletions, the check for skipped
// deletions, and a closing message. The header and the message are always written, so the text is
// not empty even without a staged action.
StagedActionsScript ReportGenerator::buildStagedActionsScript(AnalysisMode mode, const QString &folderAPath,
                                                              const QString &folderBPath,
                                                              const QList<FolderMatch> &matches,
                                                              const QHash<QUuid, FolderActionChoice> &plannedActions,
                                                              ScriptFormat format)
{
    // Every format other than BashRsync is treated as PowerShell; scriptFileBytes draws the line
    // in the same place.
    const bool bash = format == ScriptFormat::BashRsync;
    StagedActionsScript script;
    QStringList syncLines;
    QStringList cleanupLines;

    // The order of the matches is kept within each phase, but every sync is written before any
    // deletion, so a folder is brought up to date before its counterpart may be removed.
    for (const FolderMatch &match : matches) {
        const FolderActionChoice action = plannedActions.value(match.id, FolderActionChoice::NoAction);
        if (!isSync(action) && !isDeletion(action))
            continue;
        QStringList &target = isSync(action) ? syncLines : cleanupLines;
        const QString leftOut = stagedActionLeftOutReason(mode, folderAPath, folderBPath, match, format);
        // An action that is left out stays visible as a comment with its reason, but adds nothing
        // to the counts or the reclaimed size.
        if (!leftOut.isEmpty()) {
            target << QStringLiteral("# Skipped match %1 (%2): %3")
                          .arg(match.id.toString(QUuid::WithoutBraces), folderActionChoiceText(action), leftOut)
                   << QString();
            continue;
        }
        // The size added is that of the side to be deleted: keeping A reclaims the bytes of B.
        if (action == FolderActionChoice::KeepADeleteB) {
            ++script.deletions;
            script.reclaimedBytes = addByteSizes(script.reclaimedBytes, match.folderB.totalByteSize);
        } else if (action == FolderActionChoice::KeepBDeleteA) {
            ++script.deletions;
            script.reclaimedBytes = addByteSizes(script.reclaimedBytes, match.folderA.totalByteSize);
        } else {
            ++script.synchronizations;
        }
        target << actionBlock(match, action, bash) << QString();
    }

    // Built after the loop because it states the totals, although it is printed at the top.
    const QStringList information{
        QStringLiteral("# Generated on: %1").arg(QDateTime::currentDateTimeUtc().toString(Qt::ISODate)),
        QStringLiteral("# Mode: %1")
            .arg(mode == AnalysisMode::SingleVolume ? QStringLiteral("Single Volume Duplicate Cleanup")
                                                     : QStringLiteral("Dual Drive Synchronization")),
        QStringLiteral("# Staged Deletions: %1").arg(script.deletions),
        QStringLiteral("# Staged Synchronizations: %1").arg(script.synchronizations),
        QStringLiteral("# Estimated Space Reclaimed: %1").arg(sizeText(script.reclaimedBytes)),
    };

    QStringList lines;
    if (bash) {
        // The #! line has to be the very first. With set -e a failing command ends the script, and
        // with -u so does a variable that was never set, which is why cleanupStart sets its two
        // before any block reads them.
        lines << QStringLiteral("#!/usr/bin/env bash") << equalsRule() << QStringLiteral("# Quorvel Staged Actions Plan")
              << information << equalsRule() << QString() << QStringLiteral("set -euo pipefail") << QString()
              << QStringLiteral("echo \"Starting execution of Quorvel staged actions...\"") << QString();
    } else {
        // Without Stop, many cmdlet errors would only be printed: the checks would not reach their
        // catch, and the script would go on after a failed deletion.
        lines << equalsRule() << QStringLiteral("# Quorvel Staged Actions Plan (PowerShell)") << information
              << equalsRule() << QString() << QStringLiteral("$ErrorActionPreference = 'Stop'")
              << QStringLiteral("Write-Host 'Starting execution of Quorvel staged actions...'") << QString();
    }

    if (!syncLines.isEmpty()) {
        if (bash)
            lines << hyphenRule() << QStringLiteral("# PHASE 1: SYNCHRONIZATION OPERATIONS") << hyphenRule();
        else
            lines << QStringLiteral("# PHASE 1: SYNCHRONIZATION OPERATIONS");
        lines << syncLines;
    }
    // The heading also appears when the list holds only comments about left-out actions. The setup
    // lines are tied to the number of real deletions, as only their blocks use those variables.
    if (!cleanupLines.isEmpty()) {
        if (bash)
            lines << hyphenRule() << QStringLiteral("# PHASE 2: REDUNDANT CLEANUP OPERATIONS") << hyphenRule();
        else
            lines << QStringLiteral("# PHASE 2: REDUNDANT CLEANUP OPERATIONS");
        if (script.deletions > 0)
            lines << cleanupStart(bash);
        lines << cleanupLines;
    }
    // The condition is the same as for cleanupStart, so the counter that these lines read has been
    // set.
    if (script.deletions > 0)
        lines << skippedDeletionsEnding(script.deletions, bash);

    // Reached only when no command stopped the script and no deletion was skipped.
    lines << (bash ? QStringLiteral("echo \"All staged actions completed successfully!\"")
                   : QStringLiteral("Write-Host 'All staged actions completed successfully!'"));
    script.text = lines.join(QLatin1Char('\n'));
    return script;
}

// For callers that need only the text and not the counts or the reclaimed size.
QString ReportGenerator::generateStagedActionsScript(AnalysisMode mode, const QString &folderAPath,
                                                     const QString &folderBPath, const QList<FolderMatch> &matches,
                                                     const QHash<QUuid, FolderActionChoice> &plannedActions,
                                                     ScriptFormat format)
{
    return buildStagedActionsScript(mode, folderAPath, folderBPath, matches, plannedActions, format).text;
}

QByteArray ReportGenerator::scriptFileBytes(const QString &script, ScriptFormat format)
{
    QByteArray bytes = script.toUtf8();
    // Windows PowerShell takes a script without a byte order mark for text in the system's code
    // page, which would garble paths beyond ASCII. Bash gets none, since the file must begin with
    // the bytes #! to be run by its interpreter line.
    if (format != ScriptFormat::BashRsync)
        bytes.prepend("\xEF\xBB\xBF");
    return bytes;
}

} // namespace qv
