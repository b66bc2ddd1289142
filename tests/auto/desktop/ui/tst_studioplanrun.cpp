// A user's whole road from two backup folders to a script that changed them:
// choose the folders, run the analysis, stage a sync and a deletion in the
// decision studio, export the bash script through the plan dialog, run it
// with real rsync, and find exactly the staged changes on the disk.

#include "actionplandialog.h"
#include "analyzercontroller.h"
#include "mainwindow.h"
#include "decisionstudiowidget.h"
#include "fixturetree.h"
#include "mainwindowharness.h"
#include "treelisting.h"
#include "uitestsupport.h"
#include "uitext.h"

#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QtTest>

using namespace qv;
using uitest::buttonTexted;

namespace {

// Returns the first match in queue order, or null when no row begins with the text.
QListWidgetItem *rowStartingWith(QListWidget *queue, const QString &start)
{
    for (int row = 0; row < queue->count(); ++row) {
        if (queue->item(row)->text().startsWith(start))
            return queue->item(row);
    }
    return nullptr;
}

const QDateTime kFileTime(QDate(2024, 3, 1), QTime(12, 0), Qt::UTC);

// Writes a file with content of its own and a fixed modification time, so
// that copies on both sides are equal in everything rsync looks at.
void addFile(const FixtureTree &tree, const QString &relative, qint64 size)
{
    // The path is repeated once more than the whole number of times it fits, then cut.
    // "Music/one.mp3" has 13 characters, so 2000 / 13 + 1 = 154 copies give 2002 bytes, of which
    // 2000 are kept. The paths are plain ASCII, so characters and bytes agree.
    const QByteArray content = relative.toUtf8().repeated(int(size / relative.size() + 1)).left(size);
    // A failed check returns from this helper alone. The calling test goes on but is still
    // recorded as failed.
    QVERIFY(!tree.addFile(relative, size, content).isEmpty());
    QVERIFY(tree.setModified(relative, kFileTime));
}

} // namespace

class tst_StudioPlanRun : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Fixes the number format, so that texts do not depend on the locale of the machine.
        QLocale::setDefault(QLocale::c());
        // A skip in initTestCase() skips the whole test class.
        if (QStandardPaths::findExecutable(QStringLiteral("rsync")).isEmpty())
            QSKIP("rsync is not installed");
    }

    void stagedPlanChangesExactlyWhatWasStaged()
    {
        // Photos is copied whole to B; B's Music lacks one of A's songs.
        FixtureTree treeA;
        FixtureTree treeB;
        for (const FixtureTree *tree : {&treeA, &treeB}) {
            addFile(*tree, QStringLiteral("Photos/beach.jpg"), 3000);
            addFile(*tree, QStringLiteral("Photos/hills.jpg"), 4000);
            addFile(*tree, QStringLiteral("Photos/2023/city.jpg"), 5000);
            addFile(*tree, QStringLiteral("Music/one.mp3"), 2000);
            addFile(*tree, QStringLiteral("Music/two.mp3"), 2500);
        }
        // The song is the difference that the sync has to carry over. Notes exists in A alone and
        // Other in B alone. Neither is staged, so both must come through the run untouched.
        addFile(treeA, QStringLiteral("Music/three.mp3"), 3500);
        addFile(treeA, QStringLiteral("Notes/todo.txt"), 1500);
        addFile(treeB, QStringLiteral("Other/letter.txt"), 1800);
        // Both listings are taken before the application sees the folders, as the reference for
        // the comparison at the end.
        const QStringList beforeA = treeListing(treeA.root(), true);
        const QStringList beforeB = treeListing(treeB.root(), true);

        // Both folders chosen through their pickers, then Run, as the user does.
        uitest::MainWindowHarness harness;
        ui::MainWindow *window = harness.window.get();
        AnalyzerController &controller = *harness.controller();
        for (const auto &[card, root] : {std::pair{"cardA", treeA.root()}, std::pair{"cardB", treeB.root()}}) {
            // Each card gets its own record and answer, in place before the click, because
            // picker.shown is checked right after it.
            uitest::SeenFileDialog picker;
            const auto answer = uitest::answerFileDialog(picker, root);
            auto *choose = window->findChild<QWidget *>(QLatin1String(card))
                               ->findChild<QPushButton *>(QStringLiteral("chooseButton"));
            QTest::mouseClick(choose, Qt::LeftButton);
            QVERIFY2(picker.shown, card);
        }
        QCOMPARE(controller.folderA, treeA.root());
        QCOMPARE(controller.folderB, treeB.root());
        QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("runButton")), Qt::LeftButton);
        // The analysis finishes while the event loop runs, so the phase is polled for up to 30
        // seconds.
        QTRY_COMPARE_WITH_TIMEOUT(controller.phase, AnalysisPhase::Completed, 30000);
        QCOMPARE(harness.page(), 2);

        auto *dashboard = window->findChild<QWidget *>(QStringLiteral("dashboard"));
        QTest::mouseClick(buttonTexted(dashboard, QStringLiteral("Decision Studio")), Qt::LeftButton);
        auto *studio = window->findChild<ui::DecisionStudioWidget *>();
        QVERIFY(studio && studio->isVisible());
        auto *queue = studio->findChild<QListWidget *>();
        // A list paints its rows on the viewport, and visualItemRect() uses the viewport's
        // coordinates, so the click goes there. The row is clicked before the button, which has to
        // know the pair it decides on.
        const auto stage = [&](const QString &rowStart, const QString &button) {
            QListWidgetItem *row = rowStartingWith(queue, rowStart);
            QVERIFY2(row, qPrintable(rowStart));
            QTest::mouseClick(queue->viewport(), Qt::LeftButton, {}, queue->visualItemRect(row).center());
            QTest::mouseClick(buttonTexted(studio, button), Qt::LeftButton);
        };
        // The start of the row reaches into its second line, so this also checks that the analysis
        // took Photos for a duplicate. The next call does the same for the files that A's Music
        // has in addition.
        stage(QStringLiteral("Photos ⟷ Photos\nDuplicate"), QStringLiteral("Keep A, Delete B"));
        stage(QStringLiteral("Music ⟷ Music\nA has +files"), QStringLiteral("Update B from A"));
        QCOMPARE(controller.plannedActions.size(), 2);

        // Lies outside both trees, so the script does not turn up in their listings. It is removed
        // at the end of the test.
        QTemporaryDir scriptFolder;
        QVERIFY(scriptFolder.isValid());
        const QString scriptPath = scriptFolder.filePath(QStringLiteral("apply_backup_actions.sh"));
        QString preview;
        const uitest::ModalAnswer inDialog(
            [&](QWidget *opened) {
                auto *dialog = qobject_cast<ui::ActionPlanDialog *>(opened);
                if (!dialog)
                    return false;
                // Copied while the dialog is open, to be compared with the exported file once it
                // has closed.
                preview = dialog->findChild<QPlainTextEdit *>()->toPlainText();
                uitest::SeenFileDialog offered;
                // A second answer inside the first: the export opens a file dialog on top of the
                // plan dialog, so its answer must be ready before the click.
                const auto save = uitest::answerFileDialog(offered, scriptPath);
                buttonTexted(dialog, QStringLiteral("Export Script…"))->click();
                buttonTexted(dialog, QStringLiteral("Done"))->click();
                return true;
            },
            20000, true);
        // The label contains an ampersand, so the search text goes through ui::literalAmpersands()
        // to match the button's raw text.
        QTest::mouseClick(buttonTexted(studio, ui::literalAmpersands(QStringLiteral("Review & Export Plan…"))),
                          Qt::LeftButton);
        QVERIFY(inDialog.answered());
        QVERIFY(QFileInfo(scriptPath).isExecutable());
        QFile exported(scriptPath);
        QVERIFY(exported.open(QIODevice::ReadOnly));
        // The file must hold the previewed text byte for byte in UTF-8.
        QCOMPARE(exported.readAll(), preview.toUtf8());
        QVERIFY(preview.contains(QStringLiteral("# Staged Deletions: 1\n# Staged Synchronizations: 1\n")));

        QProcess bash;
        // The script is started by its own path with no interpreter named, so it depends on the
        // execute permission checked above.
        bash.start(scriptPath, {});
        QVERIFY(bash.waitForFinished(60000));
        // An exit code means something only after a normal exit, so this is checked first.
        QCOMPARE(bash.exitStatus(), QProcess::NormalExit);
        QVERIFY2(bash.exitCode() == 0, bash.readAllStandardError().constData());

        // A is untouched; B lost its copy of Photos and gained A's third song.
        QCOMPARE(treeListing(treeA.root(), true), beforeA);
        QStringList expectedB;
        for (const QString &line : beforeB) {
            if (!line.startsWith(QLatin1String("Photos/")))
                expectedB << line;
        }
        for (const QString &line : beforeA) {
            // The "=" marks the end of the path, so a longer name with the same beginning would
            // not match. The whole line comes from A's listing, so the copy must agree with the
            // original in all that the listing records.
            if (line.startsWith(QLatin1String("Music/three.mp3=")))
                expectedB << line;
        }
        // The song was appended last and has to move to its sorted place before the lists are
        // compared.
        expectedB.sort();
        QCOMPARE(treeListing(treeB.root(), true), expectedB);
        // Photos accounts for five lines, its three files and two folders, and one song is added.
        // The count catches a filter above that matched too much or nothing.
        QCOMPARE(expectedB.size(), beforeB.size() - 5 + 1);
    }
};

QTEST_MAIN(tst_StudioPlanRun)
#include "tst_studioplanrun.moc"
