// The action plan dialog driven as a user would: the summary of the staged
// plan, the script preview in both formats, copying, exporting through the
// real file dialog (names, bytes, modes, failures) and clearing the plan.

#include "actionplandialog.h"
#include "analyzercontroller.h"
#include "atomicfilewriter.h"
#include "fixturetree.h"
#include "theme.h"
#include "uitestsupport.h"

#include "../controller/controllertestdata.h"

#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace qv;
using uitest::buttonTexted;
using qv::ui::ActionPlanDialog;
using testdata::folder;
using testdata::match;

namespace {

const QString kRootA = QStringLiteral("/backup/A");
const QString kRootB = QStringLiteral("/backup/B");

// The stamp is the only line that differs between two scripts of one plan.
QString withoutStamp(QString script)
{
    // Multiline mode lets ^ and $ match at each line; without it they would match only at the ends
    // of the whole script and the stamp would stay in.
    static const QRegularExpression stamp(QStringLiteral("^# Generated on: .*$"),
                                          QRegularExpression::MultilineOption);
    return script.replace(stamp, QStringLiteral("# Generated on: <stamp>"));
}

// Four matches of the two roots, one of each category.
struct PlanFixture {
    // The tests use the matches by position: 0 Photos, 1 Music, 2 Mail, 3 Work. The two sizes in
    // each pair differ widely, even for the exact duplicate, so an estimate shows which side's
    // folder was counted.
    PlanFixture()
    {
        controller.setFolderA(kRootA);
        controller.setFolderB(kRootB);
        const QList<FolderMatch> all = {
            match(folder(kRootA, "Photos", 4, 100), folder(kRootB, "Photos", 4, 1'500'000'000),
                  MatchCategory::ExactDuplicate),
            match(folder(kRootA, "Music", 2, 200), folder(kRootB, "Music", 5, 20'000),
                  MatchCategory::SourceBIsSuperset, MatchScope::CrossVolume, 0, 3),
            match(folder(kRootA, "Mail", 7, 2'500'000), folder(kRootB, "Mail", 3, 30),
                  MatchCategory::SourceAIsSuperset, MatchScope::CrossVolume, 4, 0),
            match(folder(kRootA, "Work", 5, 400), folder(kRootB, "Work", 6, 40), MatchCategory::Diverged,
                  MatchScope::CrossVolume, 1, 2, 3)};
        controller.loadResultsForTesting(all, std::nullopt, {}, {});
    }
    // Refers into the controller's own list, so the reference must not be kept across a new load
    // of results.
    const FolderMatch &at(int index) const { return controller.matches.at(index); }
    // Two syncs and the deletion of B's 1.5 GB copy of the exact duplicate.
    void stageTypicalPlan()
    {
        controller.setAction(at(0).id, FolderActionChoice::KeepADeleteB);
        controller.setAction(at(1).id, FolderActionChoice::SyncBToA);
        controller.setAction(at(2).id, FolderActionChoice::SyncAToB);
    }

    // The dialogs get a pointer to this controller. Each test therefore declares the fixture
    // before the dialog, so that the dialog is destroyed first.
    AnalyzerController controller;
};

// The mask drops the file type and leaves the permission bits with set-id and sticky. A path that
// cannot be read gives 0, so a missing file never equals an expected mode such as 0755.
mode_t modeOf(const QString &path)
{
    struct stat attributes;
    return ::stat(QFile::encodeName(path).constData(), &attributes) == 0 ? attributes.st_mode & 07777 : 0;
}

// A file that cannot be opened looks the same as an empty one, so compare the result with
// non-empty bytes to prove that a file exists.
QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Hidden and system entries are listed too, so a temporary file left beside the target shows up
// even if its name starts with a dot.
QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The umask can be read only by setting it, so it is cleared for a moment and put back. It belongs
// to the whole process: a file created by another thread in between would get too wide a mode.
mode_t currentUmask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// Clicks "Export Script…" and answers the save dialog with `path` (cancels it
// when `path` is empty); what followed it, if anything, is returned.
uitest::SeenMessage exportThrough(ActionPlanDialog &dialog, const QString &path, uitest::SeenFileDialog &offered)
{
    // The click is handed over as a function for the flow to run. What the save dialog offered
    // goes into `offered`, which the caller checks afterwards.
    return uitest::runFileFlow(
        [&] { QTest::mouseClick(buttonTexted(&dialog, QStringLiteral("Export Script…")), Qt::LeftButton); }, path,
        offered);
}

} // namespace

// Each test stages a plan in its own PlanFixture, opens a dialog on that controller and looks up
// widgets by type or button text. Changing a visible text therefore breaks the lookups as well as
// the texts test.
class tst_ActionPlanDialog : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the other slots. A QLocale made without arguments then follows the C
    // locale, with a point as decimal sign, whatever the machine is set to.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void showsItsTexts()
    {
        PlanFixture fixture;
        ActionPlanDialog dialog(&fixture.controller);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Staged Action Plan"));
        QCOMPARE(dialog.size(), QSize(720, 520));
        QStringList labels;
        for (const QLabel *label : dialog.findChildren<QLabel *>())
            labels << label->text();
        QVERIFY(labels.contains(QStringLiteral("Review & Export Action Plan")));
        QVERIFY(labels.contains(QStringLiteral("Script Format:")));

        auto *box = dialog.findChild<QComboBox *>();
        QVERIFY(box);
        QCOMPARE(box->count(), 2);
        QCOMPARE(box->itemText(0), QStringLiteral("Bash + rsync (macOS / Linux)"));
        QCOMPARE(box->itemData(0).toInt(), 0);
        QCOMPARE(box->itemText(1), QStringLiteral("PowerShell + robocopy (Windows)"));
        QCOMPARE(box->itemData(1).toInt(), 1);
        QCOMPARE(box->currentIndex(), 0);

        auto *preview = dialog.findChild<QPlainTextEdit *>();
        QVERIFY(preview && preview->isReadOnly());
        // The ellipsis is not ASCII, so the literals are read as UTF-8.
        for (const char *text : {"Clear All Staged", "Copy Script", "Export Script…", "Done"})
            QVERIFY2(buttonTexted(&dialog, QString::fromUtf8(text)), text);
        QVERIFY(buttonTexted(&dialog, QStringLiteral("Done"))->isDefault());
        // An unset property gives an invalid QVariant, which converts to false, so a missing mark
        // fails here too.
        QCOMPARE(buttonTexted(&dialog, QStringLiteral("Export Script…"))->property("higPrimary").toBool(), true);
    }

    void summaryLine_data()
    {
        // The position in the list is the match's index. 0 stages nothing, 1 keeps A and deletes
        // B, 2 keeps B and deletes A, 3 and 4 are the two syncs.
        QTest::addColumn<QList<int>>("staged"); // one FolderActionChoice per match
        QTest::addColumn<QString>("firstLine");
        QTest::newRow("nothing staged")
            << QList<int>{0, 0, 0, 0} << QStringLiteral("0 sync operation(s) · 0 deletion(s) · Estimated space reclaimed: 0 bytes");
        // Only the deletion adds to the estimate: B's Photos folder has 1,500,000,000 bytes, shown
        // in decimal units as 1.5 GB. The two syncs add nothing.
        QTest::newRow("two syncs, B's 1.5 GB copy deleted")
            << QList<int>{1, 4, 3, 0} << QStringLiteral("2 sync operation(s) · 1 deletion(s) · Estimated space reclaimed: 1.5 GB");
        // Keeping B deletes A's folder: its size counts, not B's.
        QTest::newRow("A's 2.5 MB folder deleted, diverged synced")
            << QList<int>{0, 0, 2, 4} << QStringLiteral("1 sync operation(s) · 1 deletion(s) · Estimated space reclaimed: 2.5 MB");
    }

    void summaryLine()
    {
        QFETCH(QList<int>, staged);
        QFETCH(QString, firstLine);
        PlanFixture fixture;
        // The plan is staged before the dialog is built, because the summary is read straight
        // after construction.
        for (int i = 0; i < staged.size(); ++i)
            fixture.controller.setAction(fixture.at(i).id, FolderActionChoice(staged.at(i)));

        ActionPlanDialog dialog(&fixture.controller);
        const QString expected = firstLine
            + QStringLiteral("\nNothing on disk has been modified yet. Review the script carefully before running.");
        QLabel *summary = nullptr;
        // The label is found by a piece of its text that stays the same in each row, as the
        // numbers change.
        for (QLabel *label : dialog.findChildren<QLabel *>()) {
            if (label->text().contains(QStringLiteral("sync operation(s)")))
                summary = label;
        }
        QVERIFY(summary);
        QCOMPARE(summary->text(), expected);
        QCOMPARE(summary->font(), ui::Theme::captionFont());
        // HexArgb writes the colour with its alpha, so a translucent text colour is compared in
        // full.
        QCOMPARE(summary->styleSheet(),
                 QStringLiteral("color: %1;").arg(ui::Theme::secondaryText().name(QColor::HexArgb)));
    }

    // Each switch of the format asks the controller again: a plan changed
    // behind the dialog's back shows up after switching back.
    void previewFollowsTheFormat()
    {
        PlanFixture fixture;
        fixture.stageTypicalPlan();
        ActionPlanDialog dialog(&fixture.controller);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *box = dialog.findChild<QComboBox *>();
        auto *preview = dialog.findChild<QPlainTextEdit *>();

        // The script is generated anew for the comparison, possibly a second later than the
        // preview, so the stamp line is levelled out on both sides.
        const auto shows = [&](ScriptFormat format) {
            return withoutStamp(preview->toPlainText())
                == withoutStamp(fixture.controller.generateStagedScript(format));
        };
        QVERIFY(shows(ScriptFormat::BashRsync));
        QVERIFY(preview->toPlainText().startsWith(QStringLiteral("#!/usr/bin/env bash\n")));
        // The line breaks around the text pin the whole line, so a count such as 10 or 12 would
        // not pass for 1.
        QVERIFY(preview->toPlainText().contains(QStringLiteral("\n# Staged Deletions: 1\n")));
        QVERIFY(preview->toPlainText().contains(QStringLiteral("\n# Staged Synchronizations: 2\n")));

        box->setFocus();
        QTest::keyClick(box, Qt::Key_Down);
        QCOMPARE(box->currentIndex(), 1);
        QVERIFY(shows(ScriptFormat::PowerShellRobocopy));
        QVERIFY(preview->toPlainText().contains(QStringLiteral("\n# Quorvel Staged Actions Plan (PowerShell)\n")));

        // Staged directly in the controller while the PowerShell script is showing. Switching back
        // to Bash must then count this second deletion, which a preview kept from the first time
        // would miss.
        fixture.controller.setAction(fixture.at(3).id, FolderActionChoice::KeepBDeleteA);
        QTest::keyClick(box, Qt::Key_Up);
        QCOMPARE(box->currentIndex(), 0);
        QVERIFY(shows(ScriptFormat::BashRsync));
        QVERIFY(preview->toPlainText().contains(QStringLiteral("\n# Staged Deletions: 2\n")));
    }

    void copyPutsThePreviewOnTheClipboard()
    {
        PlanFixture fixture;
        fixture.stageTypicalPlan();
        ActionPlanDialog dialog(&fixture.controller);
        dialog.show();
        // Older text is put there first, so the clipboard can match the preview only if the button
        // really copied.
        QGuiApplication::clipboard()->setText(QStringLiteral("something older"));
        auto *preview = dialog.findChild<QPlainTextEdit *>();
        QTest::mouseClick(buttonTexted(&dialog, QStringLiteral("Copy Script")), Qt::LeftButton);
        // Compared with the preview itself and not with a new script, so even the stamp line must
        // agree.
        QCOMPARE(QGuiApplication::clipboard()->text(), preview->toPlainText());
        QVERIFY(preview->toPlainText().contains(QStringLiteral("# Staged Synchronizations: 2")));
    }

    void exportWritesThePreview_data()
    {
        QTest::addColumn<int>("formatIndex");
        QTest::addColumn<int>("existingMode"); // 0: no file there yet
        QTest::addColumn<QString>("proposedName");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QByteArray>("prefix");
        QTest::addColumn<int>("expectedMode"); // -1: what the umask gives a new file

        const QString sh = QStringLiteral("apply_backup_actions.sh");
        const QString ps1 = QStringLiteral("apply_backup_actions.ps1");
        const QString shFilter = QStringLiteral("Shell Script (*.sh)");
        const QString ps1Filter = QStringLiteral("PowerShell Script (*.ps1)");
        // The UTF-8 byte order mark. Windows PowerShell reads a script without it in the system's
        // legacy code page, which garbles folder names outside ASCII.
        const QByteArray mark("\xEF\xBB\xBF");
        // A Bash script ends up executable, 0755, even where a file with 0600 stood before. A
        // PowerShell script gets no mode of its own: a new file follows the umask and an existing
        // one keeps its bits, here 0640.
        QTest::newRow("bash, new file") << 0 << 0 << sh << shFilter << QByteArray() << 0755;
        QTest::newRow("bash over a private file") << 0 << 0600 << sh << shFilter << QByteArray() << 0755;
        QTest::newRow("PowerShell, new file") << 1 << 0 << ps1 << ps1Filter << mark << -1;
        QTest::newRow("PowerShell keeps a file's mode") << 1 << 0640 << ps1 << ps1Filter << mark << 0640;
    }

    void exportWritesThePreview()
    {
        QFETCH(int, formatIndex);
        QFETCH(int, existingMode);
        QFETCH(QString, proposedName);
        QFETCH(QString, filter);
        QFETCH(QByteArray, prefix);
        QFETCH(int, expectedMode);

        PlanFixture fixture;
        fixture.stageTypicalPlan();
        FixtureTree tree;
        // The user keeps the proposed name.
        const QString target = tree.path(proposedName);
        // The older file has other content and a mode set explicitly, so both the replaced bytes
        // and the resulting mode can be told apart from what was there.
        if (existingMode != 0) {
            tree.addFile(proposedName, 9000, "an older plan");
            QCOMPARE(::chmod(QFile::encodeName(target).constData(), mode_t(existingMode)), 0);
        }

        ActionPlanDialog dialog(&fixture.controller);
        dialog.show();
        dialog.findChild<QComboBox *>()->setCurrentIndex(formatIndex);
        auto *preview = dialog.findChild<QPlainTextEdit *>();
        QVERIFY(!preview->toPlainText().isEmpty());

        uitest::SeenFileDialog offered;
        const uitest::SeenMessage message = exportThrough(dialog, target, offered);

        // A successful export shows no message; a box at this point would mean the write was
        // reported as failed.
        QVERIFY(!message.shown);
        QVERIFY(offered.shown);
        QCOMPARE(offered.title, QStringLiteral("Export Staged Actions Script"));
        QCOMPARE(offered.fileName, proposedName);
        QCOMPARE(offered.filters, QStringList{filter});
        // The mark appears in the file but not in the preview, so it is added to the expected
        // bytes.
        QCOMPARE(bytesOf(target), prefix + preview->toPlainText().toUtf8());
        // With a umask of 022 a new file gets 0666 & ~022 = 0644.
        const mode_t expected = expectedMode < 0 ? (0666 & ~currentUmask()) : mode_t(expectedMode);
        QCOMPARE(modeOf(target), expected);
        // The script is the one entry in the folder, so no temporary file was left behind.
        QCOMPARE(entriesOf(tree.root()), QStringList{proposedName});
    }

    // Nothing may pass as exported that is not on the disk whole.
    void exportFailureIsShown_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("reason");
        QTest::newRow("onto /dev/full") << "/dev/full" << notRegularFileText(QStringLiteral("/dev/full"));
        // The folder "missing" is never created. The reason comes from the system's error text, so
        // it does not depend on the wording of one platform.
        QTest::newRow("into a missing folder") << "missing/plan.sh" << qt_error_string(ENOENT);
        QTest::newRow("cut short by the file-size limit") << "plan.sh" << qt_error_string(EFBIG);
    }

    void exportFailureIsShown()
    {
        QFETCH(QString, where);
        QFETCH(QString, reason);

        PlanFixture fixture;
        fixture.stageTypicalPlan();
        FixtureTree tree;
        // The limited row is recognised by its target name, so the name here and in the data row
        // must change together.
        const bool limited = where == QLatin1String("plan.sh");
        // An absolute path is used as it stands; the others are placed inside the fixture's
        // folder.
        const QString target = where.startsWith(QLatin1Char('/')) ? where : tree.path(where);
        const QByteArray old("#!/usr/bin/env bash\necho an older plan\n");
        if (limited) {
            tree.addFile(where, old.size(), old);
            QCOMPARE(::chmod(QFile::encodeName(target).constData(), 0640), 0);
        }

        ActionPlanDialog dialog(&fixture.controller);
        dialog.show();
        // The script has to be longer than the limit of 1024 bytes set below, or the write would
        // fit and nothing would fail.
        QVERIFY(dialog.findChild<QPlainTextEdit *>()->toPlainText().toUtf8().size() > 1024);

        // Above 1 KiB every write fails with EFBIG, as a full disk fails one.
        rlimit saved{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // Crossing the file-size limit raises SIGXFSZ, which by default ends the process. With the
        // signal ignored, the write returns EFBIG instead, so this has to come before the limit is
        // lowered.
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        if (limited) {
            rlimit small = saved;
            // Only the soft limit goes down. The hard limit stays, so the old value can be
            // restored without privileges.
            small.rlim_cur = 1024;
            QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        }
        uitest::SeenFileDialog offered;
        const uitest::SeenMessage seen = exportThrough(dialog, target, offered);
        // The limit and the handler hold for the whole process. They are put back ahead of the
        // checks, since a failing check returns at once and would leave them in force for later
        // tests.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);

        QVERIFY(offered.shown);
        QVERIFY(seen.shown);
        QCOMPARE(seen.title, QStringLiteral("Export Failed"));
        QCOMPARE(seen.text, reason);
        QCOMPARE(seen.icon, QMessageBox::Warning);
        QCOMPARE(seen.buttonCount, 1);
        if (limited) {
            // After the failed export the older script still has its bytes and its mode.
            QCOMPARE(bytesOf(target), old);
            QCOMPARE(modeOf(target), mode_t(0640));
        }
        // No partial or temporary file may remain: the folder holds the older script in the
        // limited row and nothing in the others.
        const QStringList expectedEntries = limited ? QStringList{where} : QStringList{};
        QCOMPARE(entriesOf(tree.root()), expectedEntries);
        QVERIFY(dialog.isVisible());
    }

    void cancelledExportWritesNothing()
    {
        PlanFixture fixture;
        fixture.stageTypicalPlan();
        ActionPlanDialog dialog(&fixture.controller);
        dialog.show();
        const QString before = QDir::currentPath();
        FixtureTree tree;
        // The test moves into the empty fixture folder, so a script written under a relative name
        // in spite of the cancel would land there and be listed.
        QDir::setCurrent(tree.root());

        uitest::SeenFileDialog offered;
        const uitest::SeenMessage message = exportThrough(dialog, QString(), offered);
        // Restored before the checks, as a failing one would return and leave later tests in this
        // folder.
        QDir::setCurrent(before);

        QVERIFY(offered.shown);
        QVERIFY(!message.shown);
        QCOMPARE(entriesOf(tree.root()), QStringList());
        QVERIFY(dialog.isVisible());
    }

    void closingButtons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("planCleared");
        QTest::newRow("Clear All Staged") << "Clear All Staged" << true;
        QTest::newRow("Done") << "Done" << false;
    }

    void closingButtons()
    {
        QFETCH(QString, button);
        QFETCH(bool, planCleared);
        PlanFixture fixture;
        fixture.stageTypicalPlan();
        // A copy of the plan, so it can be compared after the click.
        const auto planBefore = fixture.controller.plannedActions;
        ActionPlanDialog dialog(&fixture.controller);
        // Both spies are made after staging and before the click, so the signals of the three
        // setAction calls are not counted.
        QSignalSpy finished(&dialog, &QDialog::finished);
        QSignalSpy planChanged(&fixture.controller, &AnalyzerController::plannedActionsChanged);
        dialog.show();
        QTest::mouseClick(buttonTexted(&dialog, button), Qt::LeftButton);

        QCOMPARE(finished.count(), 1);
        // Both buttons close the dialog as accepted; what sets them apart is the plan.
        QCOMPARE(finished.first().first().toInt(), int(QDialog::Accepted));
        QVERIFY(!dialog.isVisible());
        // Clearing three staged actions sends one signal, not three, and Done sends none.
        QCOMPARE(planChanged.count(), planCleared ? 1 : 0);
        QCOMPARE(fixture.controller.plannedActions.isEmpty(), planCleared);
        if (!planCleared)
            QCOMPARE(fixture.controller.plannedActions, planBefore);
    }
};

// Creates a full application object, which the widgets, the clipboard and the simulated clicks
// need.
QTEST_MAIN(tst_ActionPlanDialog)
#include "tst_actionplandialog.moc"
