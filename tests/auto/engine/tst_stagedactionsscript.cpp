#include "reportgenerator.h"

#include "fixturetree.h"

#include <QDirIterator>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtTest>

#include <limits>

using namespace qv;

namespace {

FolderMatch makeMatch(const QString &pathA, const QString &pathB)
{
    FolderMatch match;
    match.folderA.path = pathA;
    match.folderA.name = pathA.section(QLatin1Char('/'), -1);
    match.folderB.path = pathB;
    match.folderB.name = pathB.section(QLatin1Char('/'), -1);
    return match;
}

// Replaces the generation time by <TIME> after checking that it is an ISO
// 8601 UTC time to the second.
QString maskTime(QString script)
{
    static const QRegularExpression timeLine(
        QStringLiteral("^# Generated on: (\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ)$"),
        QRegularExpression::MultilineOption);
    const QRegularExpressionMatch found = timeLine.match(script);
    if (!found.hasMatch())
        return script;
    script.replace(found.capturedStart(1), found.capturedLength(1), QStringLiteral("<TIME>"));
    return script;
}

QString scriptFile(const QTemporaryDir &dir, const QString &script)
{
    const QString path = dir.filePath(QStringLiteral("plan.sh"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(ReportGenerator::scriptFileBytes(script, ScriptFormat::BashRsync));
    return path;
}

// The five staged matches that the two expected scripts below are made from.
struct Plan {
    QList<FolderMatch> matches;
    QHash<QUuid, FolderActionChoice> actions;
};

Plan mixedPlan()
{
    Plan plan;
    FolderMatch music = makeMatch(QStringLiteral("/mnt/a/Music"), QStringLiteral("/mnt/b/Music"));
    music.folderA.totalByteSize = 1000;
    music.folderB.totalByteSize = 2500000;
    FolderMatch docs = makeMatch(QStringLiteral("/mnt/a/Docs"), QStringLiteral("/mnt/b/Docs"));
    docs.onlyInAFilesCount = 3;
    docs.onlyInBFilesCount = 7;
    FolderMatch untouched = makeMatch(QStringLiteral("/mnt/a/Skip"), QStringLiteral("/mnt/b/Skip"));
    untouched.folderB.totalByteSize = 5000;
    FolderMatch old = makeMatch(QStringLiteral("/mnt/a/Old"), QStringLiteral("/mnt/b/Old"));
    old.folderA.totalByteSize = 1536;
    old.folderB.totalByteSize = 9000;
    FolderMatch photos = makeMatch(QStringLiteral("/mnt/a/Photos"), QStringLiteral("/mnt/b/Photos"));
    photos.onlyInAFilesCount = 12;
    photos.onlyInBFilesCount = 1;
    plan.matches = {music, docs, untouched, old, photos};
    plan.actions.insert(music.id, FolderActionChoice::KeepADeleteB);
    plan.actions.insert(docs.id, FolderActionChoice::SyncBToA);
    plan.actions.insert(old.id, FolderActionChoice::KeepBDeleteA);
    plan.actions.insert(photos.id, FolderActionChoice::SyncAToB);
    plan.actions.insert(QUuid::createUuid(), FolderActionChoice::KeepADeleteB); // names no match
    return plan;
}

// Every entry below `root` as "path/" for folders and "path=content" for files.
QStringList treeListing(const QString &root)
{
    QStringList entries;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = path.mid(root.size() + 1);
        if (it.fileInfo().isDir()) {
            entries << relative + QLatin1Char('/');
        } else {
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            entries << relative + QLatin1Char('=') + QString::fromUtf8(file.readAll());
        }
    }
    entries.sort();
    return entries;
}

} // namespace

class tst_StagedActionsScript : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void bashScript()
    {
        const Plan plan = mixedPlan();
        const QString script = ReportGenerator::generateStagedActionsScript(AnalysisMode::DualVolume, plan.matches,
                                                                            plan.actions, ScriptFormat::BashRsync);
        const QString expected = QString::fromUtf8(R"(#!/usr/bin/env bash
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
# Keep A, Delete redundant B: Music (reclaims 2.5 MB)
echo "--> Deleting duplicate: /mnt/b/Music"
rm -rf "/mnt/b/Music"

# Keep B, Delete redundant A: Old (reclaims 1.5 kB)
echo "--> Deleting duplicate: /mnt/a/Old"
rm -rf "/mnt/a/Old"

echo "All staged actions completed successfully!")");
        QCOMPARE(maskTime(script), expected);
    }

    void powerShellScript()
    {
        const Plan plan = mixedPlan();
        const QString script = ReportGenerator::generateStagedActionsScript(
            AnalysisMode::SingleVolume, plan.matches, plan.actions, ScriptFormat::PowerShellRobocopy);
        const QString expected = QString::fromUtf8(R"(# ==============================================================================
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
# Keep A, Delete redundant B: Music (reclaims 2.5 MB)
Write-Host '--> Deleting duplicate: /mnt/b/Music'
Remove-Item -LiteralPath '/mnt/b/Music' -Recurse -Force

# Keep B, Delete redundant A: Old (reclaims 1.5 kB)
Write-Host '--> Deleting duplicate: /mnt/a/Old'
Remove-Item -LiteralPath '/mnt/a/Old' -Recurse -Force

Write-Host 'All staged actions completed successfully!')");
        QCOMPARE(maskTime(script), expected);
        // Any value other than bash renders PowerShell.
        QCOMPARE(maskTime(ReportGenerator::generateStagedActionsScript(AnalysisMode::SingleVolume, plan.matches,
                                                                       plan.actions, static_cast<ScriptFormat>(5))),
                 expected);
    }

    void emptyPlan_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("expected");
        QTest::newRow("bash") << int(ScriptFormat::BashRsync) << QString::fromUtf8(R"(#!/usr/bin/env bash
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

echo "All staged actions completed successfully!")");
        QTest::newRow("powershell") << int(ScriptFormat::PowerShellRobocopy) << QString::fromUtf8(
            R"(# ==============================================================================
# Quorvel Staged Actions Plan (PowerShell)
# Generated on: <TIME>
# Mode: Dual Drive Synchronization
# Staged Deletions: 0
# Staged Synchronizations: 0
# Estimated Space Reclaimed: 0 bytes
# ==============================================================================

$ErrorActionPreference = 'Stop'
Write-Host 'Starting execution of Quorvel staged actions...'

Write-Host 'All staged actions completed successfully!')");
    }

    void emptyPlan()
    {
        QFETCH(int, format);
        QFETCH(QString, expected);
        // Matches without actions and actions naming no match change nothing.
        const Plan plan = mixedPlan();
        QHash<QUuid, FolderActionChoice> actions;
        actions.insert(QUuid::createUuid(), FolderActionChoice::SyncAToB);
        actions.insert(plan.matches.at(0).id, FolderActionChoice::NoAction);
        actions.insert(plan.matches.at(1).id, static_cast<FolderActionChoice>(9));
        const QString script = ReportGenerator::generateStagedActionsScript(
            AnalysisMode::DualVolume, plan.matches, actions, static_cast<ScriptFormat>(format));
        QCOMPARE(maskTime(script), expected);
    }

    void phasesAppearOnlyWithTheirActions_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("syncs");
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
            if (isSync == syncs)
                actions.insert(it.key(), it.value());
        }
        const QString script = ReportGenerator::generateStagedActionsScript(
            AnalysisMode::DualVolume, plan.matches, actions, static_cast<ScriptFormat>(format));
        QCOMPARE(script.contains(QStringLiteral("# PHASE 1: SYNCHRONIZATION OPERATIONS")), syncs);
        QCOMPARE(script.contains(QStringLiteral("# PHASE 2: REDUNDANT CLEANUP OPERATIONS")), !syncs);
        QVERIFY(script.contains(syncs ? QStringLiteral("# Staged Deletions: 0\n# Staged Synchronizations: 2\n")
                                      : QStringLiteral("# Staged Deletions: 2\n# Staged Synchronizations: 0\n")));
        QVERIFY(script.contains(syncs ? QStringLiteral("# Estimated Space Reclaimed: 0 bytes\n")
                                      : QStringLiteral("# Estimated Space Reclaimed: 2.5 MB\n")));
    }

    void escapeBashDoubleQuoted_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "/mnt/a b/c'd!e" << "/mnt/a b/c'd!e";
        QTest::newRow("backslash") << "a\\b" << "a\\\\b";
        QTest::newRow("double quote") << "a\"b" << "a\\\"b";
        QTest::newRow("dollar") << "$(touch x)${y}" << "\\$(touch x)\\${y}";
        QTest::newRow("backtick") << "a`id`b" << "a\\`id\\`b";
        // The backslashes added for quotes are not doubled again.
        QTest::newRow("backslash then quote") << "\\\"" << "\\\\\\\"";
        QTest::newRow("line feed stays") << "a\nb" << "a\nb";
    }

    void escapeBashDoubleQuoted()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(qv::escapeBashDoubleQuoted(input), expected);
    }

    void pathForms_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("bashCommand");
        QTest::addColumn<QString>("powerShellCommand");

        QTest::newRow("apostrophe") << "/m/it's" << "rm -rf \"/m/it's\"" << "Remove-Item -LiteralPath '/m/it''s' -Recurse -Force";
        QTest::newRow("typographic quotes")
            << QString::fromUtf8("/m/\u2018a\u2019b\u201Ac\u201Bd")
            << QString::fromUtf8("rm -rf \"/m/\u2018a\u2019b\u201Ac\u201Bd\"")
            << QString::fromUtf8("Remove-Item -LiteralPath '/m/\u2018\u2018a\u2019\u2019b\u201A\u201Ac\u201B\u201Bd' -Recurse -Force");
        QTest::newRow("shell specials") << "/m/\"$x`y`\\" << "rm -rf \"/m/\\\"\\$x\\`y\\`\\\\\""
                                        << "Remove-Item -LiteralPath '/m/\"$x`y`\\' -Recurse -Force";
        QTest::newRow("line feed inside") << "/m/a\nb" << "rm -rf \"/m/a\nb\""
                                          << "Remove-Item -LiteralPath '/m/a\nb' -Recurse -Force";
    }

    void pathForms()
    {
        QFETCH(QString, path);
        QFETCH(QString, bashCommand);
        QFETCH(QString, powerShellCommand);
        FolderMatch match = makeMatch(QStringLiteral("/m/keep"), path);
        const QHash<QUuid, FolderActionChoice> actions{{match.id, FolderActionChoice::KeepADeleteB}};
        const QString bash = ReportGenerator::generateStagedActionsScript(AnalysisMode::DualVolume, {match}, actions,
                                                                          ScriptFormat::BashRsync);
        QVERIFY2(bash.contains(QLatin1Char('\n') + bashCommand + QLatin1Char('\n')), qPrintable(bash));
        const QString powerShell = ReportGenerator::generateStagedActionsScript(
            AnalysisMode::DualVolume, {match}, actions, ScriptFormat::PowerShellRobocopy);
        QVERIFY2(powerShell.contains(QLatin1Char('\n') + powerShellCommand + QLatin1Char('\n')), qPrintable(powerShell));
    }

    void namesInCommentsStayOneLine()
    {
        FolderMatch match = makeMatch(QStringLiteral("/m/a"), QStringLiteral("/m/b"));
        match.folderA.name = QStringLiteral("x%1\ny%2\rz");
        match.onlyInAFilesCount = 5;
        const QHash<QUuid, FolderActionChoice> actions{{match.id, FolderActionChoice::SyncAToB}};
        const QString bash = ReportGenerator::generateStagedActionsScript(AnalysisMode::DualVolume, {match}, actions,
                                                                          ScriptFormat::BashRsync);
        QVERIFY2(bash.contains(QStringLiteral("\n# Update B from A: x%1 y%2 z (5 unique files)\n"
                                              "echo \"--> Syncing: /m/a -> /m/b\"\n")),
                 qPrintable(bash));
        const QString powerShell = ReportGenerator::generateStagedActionsScript(
            AnalysisMode::DualVolume, {match}, actions, ScriptFormat::PowerShellRobocopy);
        QVERIFY(powerShell.contains(QStringLiteral("\n# Update B from A: x%1 y%2 z (5 unique files)\n"
                                                   "Write-Host '--> Syncing: /m/a -> /m/b'\n")));
    }

    void sameFolderDeletedTwiceCountsTwice()
    {
        FolderMatch first = makeMatch(QStringLiteral("/m/a"), QStringLiteral("/m/dup"));
        first.folderB.totalByteSize = 1500;
        FolderMatch second = makeMatch(QStringLiteral("/m/c"), QStringLiteral("/m/dup"));
        second.folderB.totalByteSize = 1500;
        const QHash<QUuid, FolderActionChoice> actions{{first.id, FolderActionChoice::KeepADeleteB},
                                                       {second.id, FolderActionChoice::KeepADeleteB}};
        const QString script = ReportGenerator::generateStagedActionsScript(AnalysisMode::DualVolume, {first, second},
                                                                            actions, ScriptFormat::BashRsync);
        QVERIFY(script.contains(QStringLiteral("# Staged Deletions: 2\n")));
        QVERIFY(script.contains(QStringLiteral("# Estimated Space Reclaimed: 3.0 kB\n")));
        QCOMPARE(script.count(QStringLiteral("\nrm -rf \"/m/dup\"\n")), 2);
    }

    // A session file's 1e300 reads as the largest 64-bit size; two such
    // deletions must not wrap the estimate round to a negative size.
    void reclaimedBytesStopAtTheLargestSize()
    {
        FolderMatch first = makeMatch(QStringLiteral("/m/a"), QStringLiteral("/m/huge"));
        first.folderB.totalByteSize = std::numeric_limits<qint64>::max();
        FolderMatch second = makeMatch(QStringLiteral("/m/huge2"), QStringLiteral("/m/c"));
        second.folderA.totalByteSize = std::numeric_limits<qint64>::max();
        const QHash<QUuid, FolderActionChoice> actions{{first.id, FolderActionChoice::KeepADeleteB},
                                                       {second.id, FolderActionChoice::KeepBDeleteA}};
        const QString script = ReportGenerator::generateStagedActionsScript(AnalysisMode::DualVolume, {first, second},
                                                                            actions, ScriptFormat::BashRsync);
        // 9223372036854775807 bytes are 9.2 exabytes.
        QVERIFY2(script.contains(QStringLiteral("\n# Staged Deletions: 2\n# Staged Synchronizations: 0\n"
                                                "# Estimated Space Reclaimed: 9.2 EB\n")),
                 qPrintable(script));
    }

    // A folder path that is empty or relative never reaches rm, rsync,
    // Remove-Item or robocopy: its match is named in a comment instead.
    void matchesWithoutAbsolutePathsAreLeftOut_data()
    {
        QTest::addColumn<QString>("pathA");
        QTest::addColumn<QString>("pathB");
        QTest::addColumn<int>("action");
        QTest::addColumn<int>("format");

        const int bash = int(ScriptFormat::BashRsync);
        const int powerShell = int(ScriptFormat::PowerShellRobocopy);
        QTest::newRow("empty source of sync") << "" << "/m/b" << int(FolderActionChoice::SyncAToB) << bash;
        QTest::newRow("relative target of delete") << "/m/a" << "victim" << int(FolderActionChoice::KeepADeleteB) << bash;
        QTest::newRow("relative kept folder") << "a" << "/m/b" << int(FolderActionChoice::KeepADeleteB) << bash;
        QTest::newRow("dot path") << "/m/a" << "./b" << int(FolderActionChoice::SyncBToA) << bash;
        QTest::newRow("powershell relative") << "/m/a" << "b" << int(FolderActionChoice::KeepBDeleteA) << powerShell;
        QTest::newRow("powershell empty") << "/m/a" << "" << int(FolderActionChoice::SyncBToA) << powerShell;
    }

    void matchesWithoutAbsolutePathsAreLeftOut()
    {
        QFETCH(QString, pathA);
        QFETCH(QString, pathB);
        QFETCH(int, action);
        QFETCH(int, format);

        FolderMatch bad = makeMatch(pathA, pathB);
        bad.folderA.totalByteSize = 7000;
        bad.folderB.totalByteSize = 7000;
        FolderMatch good = makeMatch(QStringLiteral("/m/keep"), QStringLiteral("/m/old"));
        good.folderB.totalByteSize = 1500;
        const QHash<QUuid, FolderActionChoice> actions{{bad.id, static_cast<FolderActionChoice>(action)},
                                                       {good.id, FolderActionChoice::KeepADeleteB}};
        const QString script = ReportGenerator::generateStagedActionsScript(
            AnalysisMode::DualVolume, {bad, good}, actions, static_cast<ScriptFormat>(format));

        const QString note = QStringLiteral("\n# Skipped match %1 (%2): its folder paths are not both absolute\n")
                                 .arg(bad.id.toString(QUuid::WithoutBraces),
                                      folderActionChoiceText(static_cast<FolderActionChoice>(action)));
        QVERIFY2(script.contains(note), qPrintable(script));
        QVERIFY(script.contains(QStringLiteral("# Staged Deletions: 1\n# Staged Synchronizations: 0\n"
                                               "# Estimated Space Reclaimed: 1.5 kB\n")));
        // Only the good match's folder reaches a command.
        const QStringList commands = script.split(QLatin1Char('\n')).filter(
            QRegularExpression(QStringLiteral("^(rm|rsync|echo \"-->|Remove-Item|robocopy|Write-Host '-->)")));
        QCOMPARE(commands.size(), 2);
        for (const QString &command : commands)
            QVERIFY2(command.contains(QStringLiteral("/m/old")), qPrintable(command));
    }

    void scriptFileBytes()
    {
        const QString script = QString::fromUtf8("# \u041F\u0430\u043F\u043A\u0430 \u5199\u771F\nWrite-Host 'x'");
        const QByteArray utf8 = script.toUtf8();
        QCOMPARE(ReportGenerator::scriptFileBytes(script, ScriptFormat::PowerShellRobocopy),
                 QByteArray("\xEF\xBB\xBF") + utf8);
        QCOMPARE(ReportGenerator::scriptFileBytes(script, ScriptFormat::BashRsync), utf8);
    }

    void generatedBashPassesTheCheckers()
    {
        const QString shellcheck = QStandardPaths::findExecutable(QStringLiteral("shellcheck"));
        if (shellcheck.isEmpty())
            QSKIP("shellcheck is not installed");
        Plan plan = mixedPlan();
        const QStringList nasty{QStringLiteral("q\"uote $(touch pwned) `id` \\back"), QStringLiteral("line\nfeed 'it' bang!"),
                                QStringLiteral("${HOME} $1 *?[a] ~ -rf"), QStringLiteral("tab\there;&|<>")};
        for (int i = 0; i < plan.matches.size(); ++i) {
            plan.matches[i].folderA.path += QLatin1Char('/') + nasty.at(i % nasty.size());
            plan.matches[i].folderB.path += QLatin1Char('/') + nasty.at((i + 1) % nasty.size());
            plan.matches[i].folderA.name = nasty.at(i % nasty.size());
            plan.matches[i].folderB.name = nasty.at((i + 1) % nasty.size());
        }
        const QString script = ReportGenerator::generateStagedActionsScript(AnalysisMode::DualVolume, plan.matches,
                                                                            plan.actions, ScriptFormat::BashRsync);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = scriptFile(dir, script);
        QVERIFY(!path.isEmpty());

        QProcess syntax;
        syntax.start(QStringLiteral("bash"), {QStringLiteral("-n"), path});
        QVERIFY(syntax.waitForFinished());
        QVERIFY2(syntax.exitStatus() == QProcess::NormalExit && syntax.exitCode() == 0,
                 syntax.readAllStandardError().constData());

        QProcess lint;
        // SC2028 warns that echo might expand backslashes; bash's builtin echo
        // prints them as they are, which the run below checks on real output.
        lint.start(shellcheck, {QStringLiteral("--severity=style"), QStringLiteral("--exclude=SC2028"), path});
        QVERIFY(lint.waitForFinished(60000));
        QVERIFY2(lint.exitStatus() == QProcess::NormalExit && lint.exitCode() == 0,
                 lint.readAllStandardOutput().constData());
    }

    // Runs a generated script for real in a sandbox whose folder names hold
    // every character that bash could misread.
    void generatedBashDoesExactlyWhatWasStaged()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("rsync")).isEmpty())
            QSKIP("rsync is not installed");
        FixtureTree tree;
        const QString evil = QStringLiteral("q\"uote $(touch pwned) `touch pwned` back\\slash");
        const QString evil2 = QStringLiteral("line\nfeed 'it' bang! $HOME");
        auto write = [&](const QString &relative, const QByteArray &content) {
            QVERIFY(!tree.addFile(relative, content.size(), content).isEmpty());
        };
        write(QStringLiteral("A/") + evil + QStringLiteral("/from-a.txt"), "alpha");
        write(QStringLiteral("B/") + evil + QStringLiteral("/b-own.txt"), "beta");
        write(QStringLiteral("A/") + evil2 + QStringLiteral("/a-own.txt"), "gamma");
        write(QStringLiteral("B/") + evil2 + QStringLiteral("/from-b.txt"), "delta");
        write(QStringLiteral("A/keep ") + evil + QStringLiteral("/k.txt"), "kept");
        write(QStringLiteral("B/dup ") + evil2 + QStringLiteral("/d.txt"), "doomed");
        write(QStringLiteral("A/old ") + evil2 + QStringLiteral("/o.txt"), "doomed too");
        write(QStringLiteral("B/new ") + evil + QStringLiteral("/n.txt"), "kept too");
        write(QStringLiteral("A/untouched/u.txt"), "untouched");
        write(QStringLiteral("B/untouched/u.txt"), "untouched");
        write(QStringLiteral("work/victim/v.txt"), "must survive");
        write(QStringLiteral("B/target/t.txt"), "target");
        tree.addFolder(QStringLiteral("home"));

        auto match = [&](const QString &a, const QString &b) { return makeMatch(tree.path(a), tree.path(b)); };
        const FolderMatch syncAToB = match(QStringLiteral("A/") + evil, QStringLiteral("B/") + evil);
        const FolderMatch syncBToA = match(QStringLiteral("A/") + evil2, QStringLiteral("B/") + evil2);
        const FolderMatch deleteB = match(QStringLiteral("A/keep ") + evil, QStringLiteral("B/dup ") + evil2);
        const FolderMatch deleteA = match(QStringLiteral("A/old ") + evil2, QStringLiteral("B/new ") + evil);
        const FolderMatch untouched = match(QStringLiteral("A/untouched"), QStringLiteral("B/untouched"));
        FolderMatch relative = match(QStringLiteral("A/untouched"), QString());
        relative.folderB.path = QStringLiteral("victim");
        // Relative to the folder the script runs in; it must not be synced either.
        FolderMatch relativeSource = match(QStringLiteral("A/untouched"), QStringLiteral("B/target"));
        relativeSource.folderA.path = QStringLiteral("../A/untouched");
        QHash<QUuid, FolderActionChoice> actions{{deleteB.id, FolderActionChoice::KeepADeleteB},
                                                 {syncAToB.id, FolderActionChoice::SyncAToB},
                                                 {deleteA.id, FolderActionChoice::KeepBDeleteA},
                                                 {syncBToA.id, FolderActionChoice::SyncBToA},
                                                 {relative.id, FolderActionChoice::KeepADeleteB},
                                                 {relativeSource.id, FolderActionChoice::SyncAToB}};
        const QString script = ReportGenerator::generateStagedActionsScript(
            AnalysisMode::DualVolume, {deleteB, syncAToB, untouched, relative, deleteA, relativeSource, syncBToA}, actions,
            ScriptFormat::BashRsync);

        QTemporaryDir scriptDir;
        QVERIFY(scriptDir.isValid());
        const QString path = scriptFile(scriptDir, script);
        QProcess run;
        run.setWorkingDirectory(tree.path(QStringLiteral("work")));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), tree.path(QStringLiteral("home")));
        run.setProcessEnvironment(environment);
        run.start(QStringLiteral("bash"), {path});
        QVERIFY(run.waitForFinished(60000));
        const QByteArray output = run.readAllStandardOutput();
        QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0,
                 (run.readAllStandardError() + output).constData());
        QVERIFY(output.endsWith("All staged actions completed successfully!\n"));
        const QString printed = QString::fromUtf8(output);
        QVERIFY2(printed.contains(QStringLiteral("--> Syncing: %1 -> %2\n").arg(syncAToB.folderA.path, syncAToB.folderB.path)),
                 output.constData());
        QVERIFY(printed.contains(QStringLiteral("--> Deleting duplicate: %1\n").arg(deleteA.folderA.path)));

        QStringList expected{
            QStringLiteral("A/"),
            QStringLiteral("A/") + evil + QStringLiteral("/"),
            QStringLiteral("A/") + evil + QStringLiteral("/from-a.txt=alpha"),
            QStringLiteral("A/") + evil2 + QStringLiteral("/"),
            QStringLiteral("A/") + evil2 + QStringLiteral("/a-own.txt=gamma"),
            QStringLiteral("A/") + evil2 + QStringLiteral("/from-b.txt=delta"),
            QStringLiteral("A/keep ") + evil + QStringLiteral("/"),
            QStringLiteral("A/keep ") + evil + QStringLiteral("/k.txt=kept"),
            QStringLiteral("A/untouched/"),
            QStringLiteral("A/untouched/u.txt=untouched"),
            QStringLiteral("B/"),
            QStringLiteral("B/") + evil + QStringLiteral("/"),
            QStringLiteral("B/") + evil + QStringLiteral("/b-own.txt=beta"),
            QStringLiteral("B/") + evil + QStringLiteral("/from-a.txt=alpha"),
            QStringLiteral("B/") + evil2 + QStringLiteral("/"),
            QStringLiteral("B/") + evil2 + QStringLiteral("/from-b.txt=delta"),
            QStringLiteral("B/new ") + evil + QStringLiteral("/"),
            QStringLiteral("B/new ") + evil + QStringLiteral("/n.txt=kept too"),
            QStringLiteral("B/target/"),
            QStringLiteral("B/target/t.txt=target"),
            QStringLiteral("B/untouched/"),
            QStringLiteral("B/untouched/u.txt=untouched"),
            QStringLiteral("home/"),
            QStringLiteral("work/"),
            QStringLiteral("work/victim/"),
            QStringLiteral("work/victim/v.txt=must survive"),
        };
        expected.sort();
        QCOMPARE(treeListing(tree.root()), expected);
        QVERIFY(!QFileInfo::exists(scriptDir.filePath(QStringLiteral("pwned"))));
    }
};

QTEST_GUILESS_MAIN(tst_StagedActionsScript)
#include "tst_stagedactionsscript.moc"
