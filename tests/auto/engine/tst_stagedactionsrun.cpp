// Generated bash scripts run for real, with real rsync, on fixture trees: a
// script runs long after it was made, so each deletion must check the kept
// folder as it is then, skip what fails, and act on exactly the folders it
// names, whatever bytes their names hold.

#include "reportgenerator.h"

#include "fixturetree.h"
#include "stagedscripts.h"
#include "treelisting.h"

#include "platform/platform.h"

#include <QLocale>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

using namespace qv;

namespace {

// Result of one script run. `exitCode` stays -1 if the script could not be written, bash did not
// finish in time, or bash was ended by a signal. A shell's own exit codes run from 0 to 255, so -1
// cannot be mistaken for an answer from the script.
struct ScriptRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Writes `script` as the programs write it and runs it with bash from
// `workingDirectory`, with HOME pointing at `home`.
ScriptRun runBash(const QString &script, const QString &workingDirectory, const QString &home)
{
    ScriptRun run;
    // Holds the script file and removes it when this function returns, so it must outlive the
    // process below. It lies outside the fixture tree, which keeps the script out of the listings
    // the tests compare.
    QTemporaryDir scriptDir;
    if (!scriptDir.isValid())
        return run;
    const QString path = scriptDir.filePath(QStringLiteral("plan.sh"));
    if (!writeBashScript(path, script))
        return run;
    QProcess bash;
    bash.setWorkingDirectory(workingDirectory);
    // The rest of the environment is kept because bash and the script find their programs through
    // PATH. HOME is replaced so that a `$HOME` expanded by mistake leads into the fixture tree and
    // not to the user's files.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    bash.setProcessEnvironment(environment);
    bash.start(QStringLiteral("bash"), {path});
    // Also false when bash could not be started. After two minutes the wait gives up, and the
    // QProcess destructor kills a bash that is still running.
    if (!bash.waitForFinished(120000))
        return run;
    // QProcess gives a meaningful exit code for a normal exit alone, so a crash is mapped to -1
    // and fails the comparisons with 0 and 1.
    run.exitCode = bash.exitStatus() == QProcess::NormalExit ? bash.exitCode() : -1;
    run.out = bash.readAllStandardOutput();
    run.err = bash.readAllStandardError();
    return run;
}

// What `cat` shows of a script is the script itself: no line holds a control
// character, and no undecodable byte stands in the text as a code point.
bool showsEveryLine(const QString &script)
{
    for (const QChar c : script) {
        // Looks at UTF-16 units. Newline is the one control character let through, so a tab fails
        // as well; 0x7F to 0x9F covers DEL and the C1 controls. An ordinary é (0xE9) lies above
        // that range and passes.
        const char16_t unit = c.unicode();
        if ((unit < 0x20 && unit != u'\n') || (unit >= 0x7F && unit <= 0x9F) || platform::isEscapedFileNameByte(unit))
            return false;
    }
    return true;
}

// Searches the PATH of the test process, which runBash hands on to bash, so both look for rsync in
// the same places.
bool rsyncMissing()
{
    return QStandardPaths::findExecutable(QStringLiteral("rsync")).isEmpty();
}

// File operations on byte paths, for names that are not UTF-8.
bool makeFolder(const QByteArray &path)
{
    // Creates one level and fails if the path exists or its parent does not, so callers must list
    // parents before their children.
    return ::mkdir(path.constData(), 0755) == 0;
}

// Creates or overwrites a file and reports success only when all bytes were taken: a short write
// returns a smaller count and counts as failure.
bool writeFile(const QByteArray &path, const QByteArray &content)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, content.constData(), std::size_t(content.size())) == content.size();
    // close() stands first in the condition so that the descriptor is released even when the write
    // failed; with the operands swapped, a failed write would leak it.
    return ::close(fd) == 0 && written;
}

// Uses lstat, so a symbolic link counts as existing even when its target is gone.
bool exists(const QByteArray &path)
{
    struct stat info;
    return ::lstat(path.constData(), &info) == 0;
}

// Removes the tree at `path` by its bytes, which QDir cannot do for names
// that are not UTF-8.
void removeTree(const QByteArray &path)
{
    // lstat does not follow links: a link to a folder is unlinked below as an entry of its own,
    // where stat would lead the recursion into the link's target and delete what lies there.
    struct stat info;
    if (::lstat(path.constData(), &info) != 0)
        return;
    if (S_ISDIR(info.st_mode)) {
        if (DIR *dir = ::opendir(path.constData())) {
            while (const dirent *entry = ::readdir(dir)) {
                // The name is copied because a later readdir may overwrite the entry. Skipping "."
                // and ".." keeps the recursion from looping on the folder or climbing into its
                // parent. Children go first, since rmdir takes only an empty folder.
                const QByteArray name(entry->d_name);
                if (name != "." && name != "..")
                    removeTree(path + '/' + name);
            }
            ::closedir(dir);
        }
        ::rmdir(path.constData());
    } else {
        ::unlink(path.constData());
    }
}

// Every entry below `path` by its bytes, "name/" for folders, sorted.
QList<QByteArray> byteListing(const QByteArray &path, const QByteArray &prefix = {})
{
    // Paths are built from `prefix`, not from `path`, so listings stay relative. With path root/B
    // and prefix "B/", a folder x holding f.txt gives "B/x/" and "B/x/f.txt". A folder that cannot
    // be opened adds nothing below its own entry.
    QList<QByteArray> entries;
    DIR *dir = ::opendir(path.constData());
    if (!dir)
        return entries;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        // lstat again, so a link to a folder is listed as a plain entry and not descended into.
        struct stat info;
        if (::lstat((path + '/' + name).constData(), &info) != 0)
            continue;
        if (S_ISDIR(info.st_mode)) {
            entries.append(prefix + name + '/');
            entries.append(byteListing(path + '/' + name, prefix + name + '/'));
        } else {
            entries.append(prefix + name);
        }
    }
    ::closedir(dir);
    // readdir promises no order. Each level sorts its own part, and the outermost call sorts the
    // whole list once more, so two listings of an unchanged tree compare equal.
    std::sort(entries.begin(), entries.end());
    return entries;
}

// Gives the QString under which the program knows a name made of these bytes. The tests need it to
// hand non-UTF-8 paths to the generator in the form the program's own decoder produces.
QString decoded(const QByteArray &bytes)
{
    return platform::decodeFileName(bytes.constData(), std::size_t(bytes.size()));
}

} // namespace

// Each test builds real folders, has the generator write a script for matches staged on them, runs
// it through runBash, and compares the folders and the script's messages with what should be left.
// Without rsync the tests are skipped, not failed.
class tst_StagedActionsRun : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the first test. The expected texts contain formatted amounts such as
    // "reclaims 5 bytes", so the default locale is fixed and does not depend on the machine's
    // settings.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // One deletion staged on a pair of copies, the kept copy changed after
    // the script was made; beside it another deletion and a sync that must
    // be done whatever happens to the first.
    void deletionChecksTheKeptFolder_data()
    {
        // The enums travel as int and are cast back in the test, which spares registering them as
        // metatypes. `change` names a branch of the if chain in the test, so a new value here
        // needs a branch there.
        QTest::addColumn<int>("category");
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("reason"); // empty: deleted

        const int exact = int(MatchCategory::ExactDuplicate);
        const int aSuperset = int(MatchCategory::SourceAIsSuperset);
        const int bSuperset = int(MatchCategory::SourceBIsSuperset);
        const int diverged = int(MatchCategory::Diverged);
        const int keepA = int(FolderActionChoice::KeepADeleteB);
        const int keepB = int(FolderActionChoice::KeepBDeleteA);
        // These texts must match the script's wording exactly: the test looks for them between "):
        // " and the end of the line.
        const QString missing = QStringLiteral("the kept folder is missing (a drive not mounted, a folder moved or deleted)");
        const QString lacking =
            QStringLiteral("the kept folder lacks files of the folder to delete, or holds them at another size");
        const QString noFiles = QStringLiteral("the kept folder holds no files");
        const QString same = QStringLiteral("both paths lead to the same folder");

        QTest::newRow("complete copy") << exact << keepA << "none" << QString();
        QTest::newRow("kept folder not mounted") << exact << keepA << "kept removed" << missing;
        // An emptied kept folder is reported as lacking files here, but as holding no files in the
        // diverged rows further down. An exact duplicate is held to the full comparison with the
        // doomed folder, a diverged one just to being there with a file in it.
        QTest::newRow("kept folder emptied") << exact << keepA << "kept emptied" << lacking;
        QTest::newRow("kept folder lost a file") << exact << keepA << "kept lost a file" << lacking;
        // f1.txt is 3 bytes long; this row leaves it at 2 and the next one at 4. Both directions
        // must stop the deletion, so a check for "at least as large" would not be enough.
        QTest::newRow("a kept file shrank") << exact << keepA << "kept file shrank" << lacking;
        QTest::newRow("a kept file grew") << exact << keepA << "kept file grew" << lacking;
        // The comparison runs one way: what the doomed folder holds must be in the kept one. Extra
        // files in the kept folder lose nothing and do not block the deletion.
        QTest::newRow("kept folder gained a file") << exact << keepA << "kept gained a file" << QString();
        QTest::newRow("hidden folder only in the deleted copy") << exact << keepA << "doomed gained .git" << lacking;
        // The added file is .DS_Store.bak. Ignored names must match as a whole; a prefix match
        // would take this file for noise and delete its one copy.
        QTest::newRow("name close to noise only in the deleted copy")
            << exact << keepA << "doomed gained near-noise" << lacking;
        QTest::newRow("noise only in the deleted copy") << exact << keepA << "doomed gained noise" << QString();
        // A link counts as content of its own, so it blocks the deletion although the file it
        // names exists in both copies. The next row adds the link to both sides and the deletion
        // goes ahead.
        QTest::newRow("link only in the deleted copy") << exact << keepA << "doomed gained a link" << lacking;
        QTest::newRow("same link in both") << exact << keepA << "both gained a link" << QString();
        // A doomed folder that is already gone still counts as a skipped deletion, with a message
        // and exit code 1, and not as a silent success.
        QTest::newRow("deleted folder already gone") << exact << keepA << "doomed removed"
                                                     << "the folder to delete is missing";
        // Here the kept path is a link to the doomed folder. A comparison would find the folder
        // complete, since it would be compared with itself, and the deletion would destroy the
        // last copy; hence a check of its own.
        QTest::newRow("kept path now leads to the deleted folder") << exact << keepA << "kept links to doomed" << same;
        QTest::newRow("keep B: complete") << exact << keepB << "none" << QString();
        QTest::newRow("keep B: kept folder lost a file") << exact << keepB << "kept lost a file" << lacking;
        QTest::newRow("keep the superset A: it lost a file") << aSuperset << keepA << "kept lost a file" << lacking;
        QTest::newRow("keep the superset B: it lost a file") << bSuperset << keepB << "kept lost a file" << lacking;
        // Deleting the superset or a diverged copy is the user's call: the
        // kept folder need only be there and hold a file.
        QTest::newRow("keep the smaller A: it lacks a file") << bSuperset << keepA << "kept lost a file" << QString();
        // Deleting the larger A drops the full comparison, but a kept folder without files still
        // stops it, as nothing would be left of either copy.
        QTest::newRow("keep the smaller B: emptied") << aSuperset << keepB << "kept emptied" << noFiles;
        QTest::newRow("diverged: kept lacks a file") << diverged << keepA << "kept lost a file" << QString();
        // Unlike "kept emptied", this change leaves the empty folder sub behind, which shows that
        // a subfolder alone does not count as content.
        QTest::newRow("diverged: kept holds only folders") << diverged << keepA << "kept emptied of files" << noFiles;
        QTest::newRow("diverged: kept emptied") << diverged << keepB << "kept emptied" << noFiles;
        QTest::newRow("diverged: kept not mounted") << diverged << keepA << "kept removed" << missing;
        QTest::newRow("diverged: kept path leads to the deleted folder")
            << diverged << keepB << "kept links to doomed" << same;
    }

    void deletionChecksTheKeptFolder()
    {
        if (rsyncMissing())
            QSKIP("rsync is not installed");
        QFETCH(int, category);
        QFETCH(int, action);
        QFETCH(QString, change);
        QFETCH(QString, reason);

        FixtureTree tree;
        // Both copies start out identical: f1.txt with 3 bytes, a 7-byte file one level down, and
        // a hidden file. The nested and the hidden file make sure the script's checks reach beyond
        // plain top-level names.
        for (const QString &side : {QStringLiteral("A/keep/"), QStringLiteral("B/copy/")}) {
            QVERIFY(!tree.addFile(side + QStringLiteral("f1.txt"), 3, "one").isEmpty());
            QVERIFY(!tree.addFile(side + QStringLiteral("sub/f2.txt"), 7, "two two").isEmpty());
            QVERIFY(!tree.addFile(side + QStringLiteral(".hidden"), 1, "h").isEmpty());
        }
        // A second deletion and a sync with nothing wrong about them. They come after the tested
        // deletion in the list of matches, so they show that a skip does not end the script.
        QVERIFY(!tree.addFile(QStringLiteral("A/other/o.txt"), 5, "other").isEmpty());
        QVERIFY(!tree.addFile(QStringLiteral("B/other/o.txt"), 5, "other").isEmpty());
        QVERIFY(!tree.addFile(QStringLiteral("A/new/n.txt"), 3, "new").isEmpty());
        tree.addFolder(QStringLiteral("B/new"));
        tree.addFolder(QStringLiteral("home"));

        FolderMatch staged = stagedMatch(tree.path(QStringLiteral("A/keep")), tree.path(QStringLiteral("B/copy")),
                                       static_cast<MatchCategory>(category));
        const FolderMatch other = stagedMatch(tree.path(QStringLiteral("A/other")), tree.path(QStringLiteral("B/other")),
                                            MatchCategory::ExactDuplicate);
        const FolderMatch sync = stagedMatch(tree.path(QStringLiteral("A/new")), tree.path(QStringLiteral("B/new")),
                                           MatchCategory::SourceAIsSuperset);
        // `action` decides which side is which: for KeepBDeleteA, kept is B/copy and doomed is
        // A/keep. The relative forms serve the FixtureTree helpers, the absolute ones the Qt file
        // calls and the expected messages.
        const bool keepA = action == int(FolderActionChoice::KeepADeleteB);
        const QString keptRelative = keepA ? QStringLiteral("A/keep") : QStringLiteral("B/copy");
        const QString doomedRelative = keepA ? QStringLiteral("B/copy") : QStringLiteral("A/keep");
        const QString kept = tree.path(keptRelative);
        const QString doomed = tree.path(doomedRelative);
        const QHash<QUuid, FolderActionChoice> actions{{staged.id, static_cast<FolderActionChoice>(action)},
                                                       {other.id, FolderActionChoice::KeepADeleteB},
                                                       {sync.id, FolderActionChoice::SyncAToB}};
        // Must come before the changes below. The script is made while the copies are still equal,
        // so it can notice a change only by looking at the folders when it runs.
        const QString script = ReportGenerator::generateStagedActionsScript(
            AnalysisMode::DualVolume, tree.path(QStringLiteral("A")), tree.path(QStringLiteral("B")),
            {staged, other, sync}, actions, ScriptFormat::BashRsync);

        // What happened between making the script and running it.
        if (change == QLatin1String("kept removed")) {
            QVERIFY(QDir(kept).removeRecursively());
        } else if (change == QLatin1String("kept emptied")) {
            // removeRecursively deletes the folder itself too, so it is created again to leave an
            // empty one.
            QVERIFY(QDir(kept).removeRecursively());
            tree.addFolder(keptRelative);
        } else if (change == QLatin1String("kept emptied of files")) {
            // The three files go one by one, so that sub remains as an empty folder.
            QVERIFY(QFile::remove(kept + QStringLiteral("/f1.txt")));
            QVERIFY(QFile::remove(kept + QStringLiteral("/.hidden")));
            QVERIFY(QFile::remove(kept + QStringLiteral("/sub/f2.txt")));
        } else if (change == QLatin1String("kept lost a file")) {
            QVERIFY(QFile::remove(kept + QStringLiteral("/sub/f2.txt")));
        } else if (change == QLatin1String("kept file shrank")) {
            QVERIFY(QFile::resize(kept + QStringLiteral("/f1.txt"), 2));
        } else if (change == QLatin1String("kept file grew")) {
            QVERIFY(QFile::resize(kept + QStringLiteral("/f1.txt"), 4));
        } else if (change == QLatin1String("kept gained a file")) {
            QVERIFY(!tree.addFile(keptRelative + QStringLiteral("/sub/extra.txt"), 5, "extra").isEmpty());
        } else if (change == QLatin1String("doomed gained .git")) {
            QVERIFY(!tree.addFile(doomedRelative + QStringLiteral("/.git/config"), 4, "repo").isEmpty());
        } else if (change == QLatin1String("doomed gained near-noise")) {
            QVERIFY(!tree.addFile(doomedRelative + QStringLiteral("/.DS_Store.bak"), 4, "note").isEmpty());
        } else if (change == QLatin1String("doomed gained noise")) {
            // Every name the scanner ignores, in any case, as files and folders.
            for (const QString &name : {QStringLiteral(".DS_Store"), QStringLiteral("Thumbs.DB"),
                                       QStringLiteral("sub/desktop.ini"), QStringLiteral("._f1.txt"),
                                       QStringLiteral(".Spotlight-V100/store.db"), QStringLiteral(".Trashes/501/x"),
                                       QStringLiteral(".fseventsd/log"), QStringLiteral(".TemporaryItems/t"),
                                       QStringLiteral("$RECYCLE.BIN/S-1/y"), QStringLiteral("System Volume Information/z"),
                                       QStringLiteral("des\u212Atop.ini")}) {
                // The last name is spelt with U+212A, the Kelvin sign, whose lower case is a plain
                // k. Ignoring case by Unicode rules, it equals desktop.ini, whereas a comparison
                // that folds ASCII letters alone would take it for a user's file and skip the
                // deletion.
                QVERIFY(!tree.addFile(doomedRelative + QLatin1Char('/') + name, 5, "noise").isEmpty());
            }
        } else if (change == QLatin1String("doomed gained a link")) {
            QVERIFY(tree.addSymlink(doomedRelative + QStringLiteral("/link"), QStringLiteral("f1.txt")));
        } else if (change == QLatin1String("both gained a link")) {
            QVERIFY(tree.addSymlink(doomedRelative + QStringLiteral("/link"), QStringLiteral("f1.txt")));
            QVERIFY(tree.addSymlink(keptRelative + QStringLiteral("/link"), QStringLiteral("f1.txt")));
        } else if (change == QLatin1String("doomed removed")) {
            QVERIFY(QDir(doomed).removeRecursively());
        } else if (change == QLatin1String("kept links to doomed")) {
            // The folder has to go first because QFile::link does not replace an existing entry.
            // Its first argument is the target, so the link stands at the kept path and points to
            // the doomed folder.
            QVERIFY(QDir(kept).removeRecursively());
            QVERIFY(QFile::link(doomed, kept));
        } else {
            // Catches a misspelt change in the table: without it such a row would run on unchanged
            // folders and test something other than its name says.
            QCOMPARE(change, QStringLiteral("none"));
        }
        // Taken after the change and before the run, so a difference found later is the script's
        // doing.
        const QStringList keptBefore = treeListing(kept);
        const QStringList doomedBefore = treeListing(doomed);

        const ScriptRun run = runBash(script, tree.path(QStringLiteral("home")), tree.path(QStringLiteral("home")));
        const QString out = QString::fromUtf8(run.out);
        const QString err = QString::fromUtf8(run.err);
        const bool deleted = reason.isEmpty();
        // One skipped deletion is enough for exit code 1, even though the other two actions
        // succeed. The script's output is printed on a mismatch.
        QVERIFY2(run.exitCode == (deleted ? 0 : 1), qPrintable(out + err));

        // Three outcomes: a deleted folder is gone, a skipped one is still there, and in the
        // "doomed removed" row the folder was gone before and must not reappear.
        QCOMPARE(QFileInfo::exists(doomed), !deleted && change != QLatin1String("doomed removed"));
        if (!deleted)
            QCOMPARE(treeListing(doomed), doomedBefore);
        QCOMPARE(treeListing(kept), keptBefore);
        // isDir follows links, so the row with the link expects true. In the "kept removed" row
        // the script must not create the missing folder.
        QCOMPARE(QFileInfo(kept).isDir(), change != QLatin1String("kept removed"));
        // The other staged actions were carried out all the same.
        QVERIFY(!QFileInfo::exists(tree.path(QStringLiteral("B/other"))));
        QVERIFY(QFileInfo::exists(tree.path(QStringLiteral("A/other/o.txt"))));
        QVERIFY(QFileInfo::exists(tree.path(QStringLiteral("B/new/n.txt"))));
        QVERIFY(out.contains(QStringLiteral("--> Deleting duplicate: %1\n").arg(other.folderB.path)));

        if (deleted) {
            QVERIFY2(out.contains(QStringLiteral("--> Deleting duplicate: %1\n").arg(doomed)), qPrintable(out));
            QVERIFY(out.endsWith(QStringLiteral("All staged actions completed successfully!\n")));
            // Nothing at all may reach the error stream on success, which also catches stray
            // warnings from the commands the script calls.
            QVERIFY2(err.isEmpty(), qPrintable(err));
        } else {
            QVERIFY2(err.contains(QStringLiteral("--> Skipped deleting %1 (kept folder: %2): %3\n").arg(doomed, kept, reason)),
                     qPrintable(err));
            // The total counts deletions alone: the tested one and B/other make 2, while the sync
            // is left out.
            QVERIFY(err.endsWith(QStringLiteral("--> Skipped 1 of 2 staged deletions; their folders are left as they were.\n")));
            QVERIFY(!out.contains(QStringLiteral("completed successfully")));
        }
    }

    // The same two folders staged twice with the sides reversed (as nested
    // roots can list them): the first deletion removes the folder that the
    // second one keeps, so the second is skipped and one copy survives.
    void earlierDeletionRemovesALaterKeptFolder()
    {
        if (rsyncMissing())
            QSKIP("rsync is not installed");
        FixtureTree tree;
        for (const QString &side : {QStringLiteral("A/x/"), QStringLiteral("B/x/")})
            QVERIFY(!tree.addFile(side + QStringLiteral("f.txt"), 4, "data").isEmpty());
        tree.addFolder(QStringLiteral("home"));
        const FolderMatch first = stagedMatch(tree.path(QStringLiteral("A/x")), tree.path(QStringLiteral("B/x")),
                                            MatchCategory::ExactDuplicate);
        const FolderMatch second = stagedMatch(tree.path(QStringLiteral("A/x")), tree.path(QStringLiteral("B/x")),
                                             MatchCategory::ExactDuplicate);
        // The actions are keyed by match id, so two matches on the same paths can carry opposite
        // choices. The first removes A/x and keeps B/x; the second would remove B/x, but its kept
        // folder A/x is gone by then.
        const QHash<QUuid, FolderActionChoice> actions{{first.id, FolderActionChoice::KeepBDeleteA},
                                                       {second.id, FolderActionChoice::KeepADeleteB}};
        const QString script = ReportGenerator::generateStagedActionsScript(
            AnalysisMode::DualVolume, tree.path(QStringLiteral("A")), tree.path(QStringLiteral("B")), {first, second},
            actions, ScriptFormat::BashRsync);
        // The header counts what was staged, so it says 2 although one deletion will be skipped at
        // run time.
        QVERIFY(script.contains(QStringLiteral("# Staged Deletions: 2\n")));

        const ScriptRun run = runBash(script, tree.path(QStringLiteral("home")), tree.path(QStringLiteral("home")));
        QCOMPARE(run.exitCode, 1);
        QVERIFY(!QFileInfo::exists(tree.path(QStringLiteral("A/x"))));
        QCOMPARE(treeListing(tree.path(QStringLiteral("B"))), QStringList({"x/", "x/f.txt=data"}));
        QVERIFY2(QString::fromUtf8(run.err).contains(
                     QStringLiteral("--> Skipped deleting %1 (kept folder: %2): the kept folder is missing")
                         .arg(tree.path(QStringLiteral("B/x")), tree.path(QStringLiteral("A/x")))),
                 run.err.constData());
    }

    // Folder names holding every character that bash could misread, and
    // control characters that a terminal would act on: the checks and the
    // commands act on exactly those folders, a decoy named like the visible
    // form of a name is never taken for it, and `cat` shows every line.
    void hostileNamesNameExactlyTheirFolders()
    {
        if (rsyncMissing())
            QSKIP("rsync is not installed");
        FixtureTree tree;
        // Starts like an option and holds a double quote, two command substitutions and a
        // backslash. If bash ran either substitution, a file named pwned would turn up in the
        // folder the script runs in, and the final listing would show it.
        const QString evil = QStringLiteral("-rf q\"uote $(touch pwned) `touch pwned` back\\slash");
        const QString evil2 = QStringLiteral("line\nfeed 'it' bang! $HOME \x1b[2J\x1b]0;title\x07 end");
        // The visible form of evil2, with a real backslash followed by x0A and so on. It serves
        // both as expected output and as the name of a real decoy folder.
        const QString evil2Shown = QStringLiteral("line\\x0Afeed 'it' bang! $HOME \\x1B[2J\\x1B]0;title\\x07 end");
        auto write = [&](const QString &relative, const QByteArray &content) {
            QVERIFY(!tree.addFile(relative, content.size(), content).isEmpty());
        };
        // Deleted: its kept copy is complete.
        write(QStringLiteral("A/") + evil2 + QStringLiteral("/f.txt"), "first");
        write(QStringLiteral("B/") + evil + QStringLiteral("/f.txt"), "first");
        // Skipped: its kept copy lacks g.txt, which only the decoy holds.
        write(QStringLiteral("A/") + evil + QStringLiteral("/g.txt"), "second");
        // Gives the kept folder a file, so that the skip is caused by the missing g.txt and not by
        // an empty folder.
        write(QStringLiteral("B/") + evil2 + QStringLiteral("/other.txt"), "other");
        write(QStringLiteral("B/") + evil2Shown + QStringLiteral("/g.txt"), "second");
        // Synchronised both ways between hostile names.
        write(QStringLiteral("A/s ") + evil2 + QStringLiteral("/to-b.txt"), "to b");
        write(QStringLiteral("B/s ") + evil + QStringLiteral("/to-a.txt"), "to a");
        // The script runs in work, so the relative path "victim" staged below would lead to this
        // folder if the script acted on it.
        write(QStringLiteral("work/victim/v.txt"), "must survive");
        tree.addFolder(QStringLiteral("home"));

        auto path = [&](const QString &relative) { return tree.path(relative); };
        FolderMatch deleted = stagedMatch(path(QStringLiteral("A/") + evil2), path(QStringLiteral("B/") + evil),
                                        MatchCategory::ExactDuplicate);
        // The size feeds the "(reclaims 5 bytes)" text and matches the 5 bytes of "first". The
        // skipped match keeps its default and shows 0 bytes.
        deleted.folderB.totalByteSize = 5;
        const FolderMatch skipped = stagedMatch(path(QStringLiteral("A/") + evil), path(QStringLiteral("B/") + evil2),
                                              MatchCategory::ExactDuplicate);
        const FolderMatch syncAToB = stagedMatch(path(QStringLiteral("A/s ") + evil2), path(QStringLiteral("B/s ") + evil),
                                               MatchCategory::Diverged);
        // The same pair as syncAToB in the other direction. Once both have run, each side holds
        // to-a.txt and to-b.txt.
        const FolderMatch syncBToA = stagedMatch(path(QStringLiteral("A/s ") + evil2), path(QStringLiteral("B/s ") + evil),
                                               MatchCategory::Diverged);
        // Relative to the folder the script runs in: never deleted.
        FolderMatch relative = stagedMatch(path(QStringLiteral("A/s ") + evil2), QStringLiteral("victim"),
                                         MatchCategory::ExactDuplicate);
        const QHash<QUuid, FolderActionChoice> actions{{deleted.id, FolderActionChoice::KeepADeleteB},
                                                       {skipped.id, FolderActionChoice::KeepBDeleteA},
                                                       {syncAToB.id, FolderActionChoice::SyncAToB},
                                                       {syncBToA.id, FolderActionChoice::SyncBToA},
                                                       {relative.id, FolderActionChoice::KeepADeleteB}};
        const QString script = ReportGenerator::generateStagedActionsScript(
            AnalysisMode::DualVolume, path(QStringLiteral("A")), path(QStringLiteral("B")),
            {deleted, skipped, relative, syncAToB, syncBToA}, actions, ScriptFormat::BashRsync);

        QVERIFY2(showsEveryLine(script), qPrintable(script));
        QVERIFY2(script.contains(QStringLiteral("\n# Keep A, Delete redundant B: %1 (reclaims 5 bytes)\nskip_reason=\"\"\n")
                                     .arg(evil)),
                 qPrintable(script));
        QVERIFY(script.contains(
            QStringLiteral("\n# Keep B, Delete redundant A: %1 (reclaims 0 bytes)\nskip_reason=\"\"\n").arg(evil)));
        // In this heading the newline of the name becomes a space, while the other control
        // characters appear as \xHH. A raw newline would end the bash comment and turn the rest of
        // the name into a command.
        QVERIFY(script.contains(QStringLiteral("\n# Update B from A: s line feed 'it' bang! $HOME \\x1B[2J\\x1B]0;title\\x07 end "
                                               "(0 unique files)\necho \"--> Syncing: ")));

        const ScriptRun run = runBash(script, path(QStringLiteral("work")), path(QStringLiteral("home")));
        const QString out = QString::fromUtf8(run.out);
        const QString err = QString::fromUtf8(run.err);
        QVERIFY2(run.exitCode == 1, qPrintable(out + err));
        QVERIFY2(out.contains(QStringLiteral("--> Deleting duplicate: %1\n").arg(deleted.folderB.path)), qPrintable(out));
        QVERIFY2(err.contains(QStringLiteral("--> Skipped deleting %1 (kept folder: %2): the kept folder lacks files")
                                  .arg(skipped.folderA.path, path(QStringLiteral("B/")) + evil2Shown)),
                 qPrintable(err));
        QVERIFY2(out.contains(QStringLiteral("--> Syncing: %1 -> %2\n")
                                  .arg(path(QStringLiteral("A/s ")) + evil2Shown, syncAToB.folderB.path)),
                 qPrintable(out));
        // An escape character in either stream would let a folder name steer the terminal the
        // script runs in.
        QVERIFY(!out.contains(QChar(0x1b)) && !err.contains(QChar(0x1b)));

        // The whole tree after the run: B's evil folder is gone, the skipped folder and the decoy
        // remain, both sync folders hold both files, and the victim is untouched. Comparing
        // everything also reveals files that should not exist.
        QStringList expected{
            QStringLiteral("A/"),
            QStringLiteral("A/") + evil + QStringLiteral("/"),
            QStringLiteral("A/") + evil + QStringLiteral("/g.txt=second"),
            QStringLiteral("A/") + evil2 + QStringLiteral("/"),
            QStringLiteral("A/") + evil2 + QStringLiteral("/f.txt=first"),
            QStringLiteral("A/s ") + evil2 + QStringLiteral("/"),
            QStringLiteral("A/s ") + evil2 + QStringLiteral("/to-a.txt=to a"),
            QStringLiteral("A/s ") + evil2 + QStringLiteral("/to-b.txt=to b"),
            QStringLiteral("B/"),
            QStringLiteral("B/") + evil2 + QStringLiteral("/"),
            QStringLiteral("B/") + evil2 + QStringLiteral("/other.txt=other"),
            QStringLiteral("B/") + evil2Shown + QStringLiteral("/"),
            QStringLiteral("B/") + evil2Shown + QStringLiteral("/g.txt=second"),
            QStringLiteral("B/s ") + evil + QStringLiteral("/"),
            QStringLiteral("B/s ") + evil + QStringLiteral("/to-a.txt=to a"),
            QStringLiteral("B/s ") + evil + QStringLiteral("/to-b.txt=to b"),
            QStringLiteral("home/"),
            QStringLiteral("work/"),
            QStringLiteral("work/victim/"),
            QStringLiteral("work/victim/v.txt=must survive"),
        };
        expected.sort();
        QCOMPARE(treeListing(tree.root()), expected);
    }

    // Names that are not UTF-8 (an old Latin-1 disk): the script names the
    // real folder by its bytes, deletes it and nothing beside it, checks the
    // real kept folder, and shows the bytes as \xHH. PowerShell cannot name
    // them and leaves those actions out.
    void namesThatAreNotUtf8()
    {
        if (rsyncMissing())
            QSKIP("rsync is not installed");
        FixtureTree tree;
        const QByteArray root = QFile::encodeName(tree.root());
        // The destructor runs on the early return of a failed QVERIFY too. Declared after `tree`,
        // it is destroyed first, so the entries with undecodable names are gone before the fixture
        // cleans up.
        const struct Cleanup {
            QByteArray root;
            ~Cleanup() { removeTree(root + "/A"), removeTree(root + "/B"); }
        } cleanup{root};
        // Parents come before children, as makeFolder creates one level. B gets three
        // near-identical names: the Latin-1 byte, the UTF-8 spelling, and the name with the letter
        // dropped, so a path that lost or converted its byte would hit a real neighbour.
        for (const char *folder : {"/A", "/B", "/home", "/A/caf\xe9", "/B/caf\xe9", "/B/caf\xc3\xa9", "/B/caf",
                                   "/A/na\xefve", "/A/na\xc3\xafve", "/B/na\xefve"})
            QVERIFY(makeFolder(root + folder));
        for (const char *file : {"/A/caf\xe9/f.txt", "/B/caf\xe9/f.txt", "/B/caf\xc3\xa9/f.txt", "/B/caf/f.txt",
                                 "/A/na\xc3\xafve/g.txt", "/B/na\xefve/g.txt"})
            QVERIFY(writeFile(root + file, "five5"));
        // The kept folder has h.txt but not g.txt, which its UTF-8 neighbour holds. A check that
        // looked into the neighbour would find the copy complete and delete B's folder.
        QVERIFY(writeFile(root + "/A/na\xefve/h.txt", "other"));

        const QString base = decoded(root);
        FolderMatch cafe = stagedMatch(base + decoded("/A/caf\xe9"), base + decoded("/B/caf\xe9"),
                                     MatchCategory::ExactDuplicate);
        cafe.folderB.totalByteSize = 5;
        const FolderMatch naive = stagedMatch(base + decoded("/A/na\xefve"), base + decoded("/B/na\xefve"),
                                            MatchCategory::ExactDuplicate);
        const QHash<QUuid, FolderActionChoice> actions{{cafe.id, FolderActionChoice::KeepADeleteB},
                                                       {naive.id, FolderActionChoice::KeepADeleteB}};
        const QString rootA = base + QStringLiteral("/A");
        const QString rootB = base + QStringLiteral("/B");
        const QString script = ReportGenerator::generateStagedActionsScript(
            AnalysisMode::DualVolume, rootA, rootB, {cafe, naive}, actions, ScriptFormat::BashRsync);

        QVERIFY2(showsEveryLine(script), qPrintable(script));
        QVERIFY(script.contains(QStringLiteral("\n# Keep A, Delete redundant B: caf\\xE9 (reclaims 5 bytes)\n")));
        QVERIFY(script.contains(QStringLiteral("\n    echo \"--> Deleting duplicate: %1/B/caf\\xE9\"\n").arg(base)));

        // The prefixes keep equal names on the two sides apart in the joined list.
        const auto bothSides = [&root] { return byteListing(root + "/A", "A/") + byteListing(root + "/B", "B/"); };
        const QList<QByteArray> before = bothSides();
        const ScriptRun run = runBash(script, base + QStringLiteral("/home"), base + QStringLiteral("/home"));
        QVERIFY2(run.exitCode == 1, (run.out + run.err).constData());
        // B's caf\xE9 and its file are gone; every other entry of both sides stays.
        QList<QByteArray> expected = before;
        // removeAll returns how many entries it removed, so 1 also proves that the folder was
        // there before the run.
        QCOMPARE(expected.removeAll(QByteArray("B/caf\xe9/")), 1);
        QCOMPARE(expected.removeAll(QByteArray("B/caf\xe9/f.txt")), 1);
        QCOMPARE(bothSides(), expected);
        QVERIFY(!exists(root + "/B/caf\xe9"));
        QVERIFY(exists(root + "/A/caf\xe9/f.txt"));
        QVERIFY(exists(root + "/B/caf\xc3\xa9/f.txt"));
        QVERIFY(exists(root + "/B/caf/f.txt"));
        // The kept na\xEFve lacks g.txt; the UTF-8 "naïve" beside it holds it.
        QVERIFY(exists(root + "/B/na\xefve/g.txt"));
        // Compared as bytes: the fixture root stands as it is, while the undecodable byte appears
        // as the four characters \xE9.
        QVERIFY(run.out.contains("--> Deleting duplicate: " + root + "/B/caf\\xE9\n"));
        QVERIFY2(run.err.contains("--> Skipped deleting " + root + "/B/na\\xEFve (kept folder: " + root
                                  + "/A/na\\xEFve): the kept folder lacks files"),
                 run.err.constData());

        const StagedActionsScript powerShell = ReportGenerator::buildStagedActionsScript(
            AnalysisMode::DualVolume, rootA, rootB, {cafe, naive}, actions, ScriptFormat::PowerShellRobocopy);
        // Both deletions are left out of the PowerShell script, so its count is 0 although two
        // were staged; the notes checked next appear once for each.
        QCOMPARE(powerShell.deletions, 0);
        QCOMPARE(powerShell.text.count(QStringLiteral(": a folder path holds a control character or a byte that is not "
                                                      "UTF-8; this PowerShell script names no such path\n")),
                 2);
        QVERIFY(!powerShell.text.contains(QStringLiteral("Remove-Item")));
        QVERIFY(showsEveryLine(powerShell.text));
    }
};

QTEST_GUILESS_MAIN(tst_StagedActionsRun)
#include "tst_stagedactionsrun.moc"
