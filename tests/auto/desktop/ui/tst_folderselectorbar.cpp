// The folder selection bar as the user works it: dropping folders and other
// things on the two cards, the mode segments, the internal-duplicates check,
// swap and Run, and the bar's look while a run is in progress.

#include "analysisthreadpool.h"
#include "analyzercontroller.h"
#include "dragdrop.h"
#include "fixturetree.h"
#include "folderdropcard.h"
#include "folderselectorbar.h"
#include "palettes.h"
#include "uitestsupport.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QThreadPool>
#include <QtTest>

#include <memory>

using qv::AnalysisMode;
using qv::AnalysisPhase;
using qv::AnalyzerController;
using qv::ui::FolderDropCard;
using qv::ui::FolderSelectorBar;

namespace {

// A bar on a controller of its own, shown in a window of its own.
struct ShownBar {
    // The bar is built on the controller's address, so the controller has to be complete first;
    // the declaration order of the members below sees to that. The wait for exposure matters
    // because tests read isVisible(), which is true only once the window and every parent of the
    // widget are shown.
    ShownBar()
        : bar(std::make_unique<FolderSelectorBar>(&controller))
    {
        bar->resize(1100, 130);
        bar->show();
        QVERIFY(QTest::qWaitForWindowExposed(bar.get()));
    }
    // Drops the bar while the controller it was given a pointer to still lives.
    ~ShownBar() { bar.reset(); }

    // Finds a widget by object name at any depth below the bar. An unknown name or a different
    // type gives null, and the callers use the result unchecked, so the names in the tests have to
    // match the object names the widgets carry.
    template <typename T>
    T *child(const char *name) const
    {
        return bar->findChild<T *>(QLatin1String(name));
    }
    // Any side other than "A" means card B, so a mistyped side in a data row would quietly test
    // card B.
    FolderDropCard *card(const QString &side) const
    {
        return bar->findChild<FolderDropCard *>(side == QLatin1String("A") ? QStringLiteral("cardA")
                                                                          : QStringLiteral("cardB"));
    }
    // Reads a label inside one card. Both cards use the same label names, so the search starts at
    // the card and not at the bar, where it could find the other card's label.
    QString cardText(const QString &side, const char *label) const
    {
        return card(side)->findChild<QLabel *>(QLatin1String(label))->text();
    }
    // The job's first report of a run, without a job: the phase a run starts in.
    void pretendRunning() { controller.applyPhaseUpdate(controller.runGeneration, AnalysisPhase::ScanningSourceA, {}); }

    // Declared before the bar: members are built in this order and destroyed in the reverse one,
    // so the bar never outlives its controller.
    AnalyzerController controller;
    std::unique_ptr<FolderSelectorBar> bar;
};

// An empty name stays an empty string and is not resolved against the tree, so a refused drop
// compares with a side that was never set.
QString folderOf(const FixtureTree &tree, const QString &relative)
{
    return relative.isEmpty() ? QString() : tree.path(relative);
}

} // namespace

// QtTest runs the private slots in the order they are declared and feeds each one from the slot of
// the same name ending in _data, once per row. A test and its data slot therefore have to be
// renamed together.
class FolderSelectorBarTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls this after every test and every data row. Waiting for the pool keeps work begun
    // by one test, such as the real run in runButtonStartsARun(), from running on into the next.
    void cleanup() { qv::analysisThreadPool()->waitForDone(); }

    void drops_data();
    void drops();
    void hoverBorderOnlyWhileAFolderHovers();
    void cardPathTexts_data();
    void cardPathTexts();
    void modeSegmentsShowAndHideSourceB();
    void checkBoxWritesTheController();
    void swapShowsTheOtherSides();
    void runEnabledExactlyWhenTheControllerCanStart_data();
    void runEnabledExactlyWhenTheControllerCanStart();
    void runButtonStartsARun();
    void runningDisablesSelection();
    void doubleClickAsksForAFolder();
    void pickers_data();
    void pickers();
};

// The rows name their entries symbolically because the fixture tree is made anew in drops() for
// each row, so its real paths are not known here.
void FolderSelectorBarTest::drops_data()
{
    QTest::addColumn<QString>("side");
    QTest::addColumn<QStringList>("urls"); // "dir:X" and "file:X" name fixture entries
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("expected"); // fixture folder, "/" or empty

    QTest::newRow("a file") << "A" << QStringList{"file:notes.txt"} << false << QString();
    // The link ends in the name of a folder the fixture does have, so it has to be refused for not
    // being a local path, not for an unknown name.
    QTest::newRow("a web link") << "A" << QStringList{"https://example.com/Photos"} << false << QString();
    // "Missing" is never added to the tree: a well-formed local URL alone is not enough, the
    // folder has to exist.
    QTest::newRow("a folder that does not exist") << "A" << QStringList{"dir:Missing"} << false << QString();
    // The file and the link come first, so the card has to look past entries it can't use, and of
    // the two folders it has to take the earlier one, Photos.
    QTest::newRow("first folder among several wins")
        << "A" << QStringList{"file:notes.txt", "https://example.com/", "dir:Photos", "dir:Music"} << true
        << "Photos";
    QTest::newRow("the file-system root") << "A" << QStringList{"/"} << true << "/";
    QTest::newRow("a folder onto card B") << "B" << QStringList{"dir:Music"} << true << "Music";
    QTest::newRow("a file onto card B") << "B" << QStringList{"file:notes.txt"} << false << QString();
}

// Turns the row's names into URLs, drags them onto one card and checks the whole path from there:
// the drag's acceptance, the folder in the controller, then the text and look of the card.
void FolderSelectorBarTest::drops()
{
    QFETCH(QString, side);
    QFETCH(QStringList, urls);
    QFETCH(bool, accepted);
    QFETCH(QString, expected);

    FixtureTree tree;
    tree.addFolder(QStringLiteral("Photos"));
    tree.addFolder(QStringLiteral("Music"));
    tree.addFile(QStringLiteral("notes.txt"), 10);
    QList<QUrl> dragged;
    for (const QString &url : urls) {
        // Both prefixes resolve alike, since section(':', 1) keeps what follows the first colon:
        // "dir:Photos" becomes the fixture's path for "Photos". The prefix only tells the reader
        // what kind of entry is meant.
        if (url.startsWith(QLatin1String("dir:")) || url.startsWith(QLatin1String("file:")))
            dragged << QUrl::fromLocalFile(tree.path(url.section(QLatin1Char(':'), 1)));
        else if (url == QLatin1String("/"))
            dragged << QUrl::fromLocalFile(QStringLiteral("/"));
        else
            dragged << QUrl(url);
    }

    ShownBar shown;
    const uitest::DragOutcome outcome = uitest::dragUrlsOnto(shown.card(side), dragged);
    // Entering and dropping have to agree: a drag that can't be used is turned away on entry, and
    // one that was let in is also taken when dropped.
    QCOMPARE(outcome.enterAccepted, accepted);
    QCOMPARE(outcome.dropAccepted, accepted);

    // "/" is a real path of its own and must not be looked up inside the fixture tree.
    const QString folder = expected == QLatin1String("/") ? expected : folderOf(tree, expected);
    QCOMPARE(side == QLatin1String("A") ? shown.controller.folderA : shown.controller.folderB, folder);
    // The other side has to stay empty, which catches a card wired to the wrong side of the
    // controller.
    QCOMPARE(side == QLatin1String("A") ? shown.controller.folderB : shown.controller.folderA, QString());
    // The card shows what the controller now holds; the drop's hover look is gone.
    QCOMPARE(shown.cardText(side, "detailLabel"), folder.isEmpty() ? QStringLiteral("No folder selected") : folder);
    // "dashed" stands only in the hover border, so its absence shows the resting border is back
    // after an accepted drop as well as after a refused one.
    QVERIFY(!shown.card(side)->styleSheet().contains(QLatin1String("dashed")));
}

// Compares whole style sheets at four moments: at rest, under a folder, under a file and after a
// change of palette. Any change in the wording of the card's style sheet has to be made here too.
void FolderSelectorBarTest::hoverBorderOnlyWhileAFolderHovers()
{
    // The expected sheets spell out the light colours, so the palette is fixed before the card is
    // built.
    uitest::usePalette(false);
    FixtureTree tree;
    tree.addFolder(QStringLiteral("Photos"));
    tree.addFile(QStringLiteral("notes.txt"), 10);
    ShownBar shown;
    FolderDropCard *card = shown.card(QStringLiteral("A"));
    // A style sheet selector writes the :: of a C++ namespace as --, so this names
    // qv::ui::FolderDropCard.
    const QString resting = QStringLiteral(
        "qv--ui--FolderDropCard { background-color: #ffffff; border: 1px solid rgba(0,0,0,24); border-radius: 10px; }");
    QCOMPARE(card->styleSheet(), resting);

    QString whileFolderHovers;
    // The sheet is caught from inside the drag, through the callback, because by the time
    // dragUrlsOnto() returns the drag has left and the border is back at rest.
    uitest::dragUrlsOnto(card, {QUrl::fromLocalFile(tree.path(QStringLiteral("Photos")))}, uitest::DragEnd::Leave,
                         [&] { whileFolderHovers = card->styleSheet(); });
    // The dashed border is drawn in Source A's purple.
    QCOMPARE(whileFolderHovers, QStringLiteral("qv--ui--FolderDropCard { background-color: #ffffff; border: 2px "
                                               "dashed #9b51e0; border-radius: 10px; }"));
    // Leaving without a drop restores the border and, as the next line checks, sets no folder.
    QCOMPARE(card->styleSheet(), resting);
    QCOMPARE(shown.controller.folderA, QString());

    QString whileFileHovers;
    uitest::dragUrlsOnto(card, {QUrl::fromLocalFile(tree.path(QStringLiteral("notes.txt")))}, uitest::DragEnd::Leave,
                         [&] { whileFileHovers = card->styleSheet(); });
    // The string starts out empty, so a match with the resting sheet also shows that the callback
    // ran.
    QCOMPARE(whileFileHovers, resting);

    // After an appearance switch the border is drawn in the dark colours.
    uitest::usePalette(true);
    // The sheet holds its colours as literal text, so it is built again after the switch. The
    // result is the resting shape, one pixel and solid, in dark colours.
    card->updateBorder(false);
    QCOMPARE(card->styleSheet(), QStringLiteral("qv--ui--FolderDropCard { background-color: #28282c; border: 1px "
                                                "solid rgba(255,255,255,28); border-radius: 10px; }"));
    // Puts the light palette back so the tests that follow don't start in the dark one.
    uitest::usePalette(false);
}

// The name is the last part of the path, while the detail line and the tooltip carry the path
// whole: "/media/backup/Photos 2021" shows as "Photos 2021" above its full path.
void FolderSelectorBarTest::cardPathTexts_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("toolTip");
    QTest::newRow("a folder") << "/media/backup/Photos 2021" << "Photos 2021" << "/media/backup/Photos 2021"
                              << "/media/backup/Photos 2021";
    // Nothing follows the last separator, so there is no last part to show and the whole path
    // stands in as the name. The root below is the same case.
    QTest::newRow("ends in a separator") << "/media/backup/" << "/media/backup/" << "/media/backup/"
                                         << "/media/backup/";
    QTest::newRow("the root") << "/" << "/" << "/" << "/";
    QTest::newRow("markup stays text") << "/tmp/<i>x" << "<i>x" << "/tmp/<i>x" << "/tmp/<i>x";
    // With no folder both labels fall back to a prompt, while the tooltip stays empty and does not
    // repeat it.
    QTest::newRow("none") << "" << "Drop folder or click Choose…" << "No folder selected" << "";
}

// The paths are only text here. No folder is made for them, so the labels have to follow the
// string alone.
void FolderSelectorBarTest::cardPathTexts()
{
    QFETCH(QString, path);
    QFETCH(QString, name);
    QFETCH(QString, detail);
    QFETCH(QString, toolTip);

    ShownBar shown;
    // Another folder goes in first so that each row is a real change. Without it, the row with an
    // empty path would only see the texts a new card starts with.
    shown.controller.setFolderB(QStringLiteral("/somewhere/else"));
    shown.controller.setFolderB(path);
    FolderDropCard *card = shown.card(QStringLiteral("B"));
    const auto *pathLabel = card->findChild<QLabel *>(QStringLiteral("pathLabel"));
    QCOMPARE(pathLabel->text(), name);
    // text() returns the same string whether or not the label would render markup, so only the
    // format shows that "<i>x" is drawn as typed and not as an italic x.
    QCOMPARE(pathLabel->textFormat(), Qt::PlainText);
    QCOMPARE(shown.cardText(QStringLiteral("B"), "detailLabel"), detail);
    QCOMPARE(card->toolTip(), toolTip);
}

// Drives the mode from both ends, by clicking the segments and by setting it on the controller,
// and checks each time that the segments, card B, the swap button and the check box follow.
void FolderSelectorBarTest::modeSegmentsShowAndHideSourceB()
{
    ShownBar shown;
    shown.controller.setFolderA(QStringLiteral("/vol/A"));
    shown.controller.setFolderB(QStringLiteral("/vol/B"));
    auto *dual = shown.child<QPushButton>("dualModeSegment");
    auto *single = shown.child<QPushButton>("singleModeSegment");
    auto *check = shown.child<QCheckBox>("intraVolumeCheck");
    auto *swap = shown.child<QPushButton>("swapButton");
    QVERIFY(dual->isChecked() && !single->isChecked());
    QVERIFY(shown.card(QStringLiteral("B"))->isVisible() && swap->isVisible() && check->isVisible());

    // The spy starts after the folders are set, so it counts only what the clicks cause.
    QSignalSpy inputs(&shown.controller, &AnalyzerController::inputsChanged);
    QTest::mouseClick(single, Qt::LeftButton);
    QCOMPARE(shown.controller.mode, AnalysisMode::SingleVolume);
    QVERIFY(single->isChecked() && !dual->isChecked());
    QVERIFY(!shown.card(QStringLiteral("B"))->isVisible());
    QVERIFY(!swap->isVisible());
    QVERIFY(!check->isVisible());
    QCOMPARE(shown.cardText(QStringLiteral("A"), "titleLabel"), QStringLiteral("VOLUME / FOLDER"));

    // The checked segment once more changes nothing.
    QTest::mouseClick(single, Qt::LeftButton);
    QCOMPARE(shown.controller.mode, AnalysisMode::SingleVolume);
    // One signal for two clicks: the second click asked for the mode already in force and was not
    // announced.
    QCOMPARE(inputs.count(), 1);
    // A plain checkable button would switch itself off on a second click. The segment has to stay
    // checked, or neither mode would look chosen.
    QVERIFY(single->isChecked());

    QTest::mouseClick(dual, Qt::LeftButton);
    QCOMPARE(shown.controller.mode, AnalysisMode::DualVolume);
    QVERIFY(shown.card(QStringLiteral("B"))->isVisible() && swap->isVisible() && check->isVisible());
    QCOMPARE(shown.cardText(QStringLiteral("A"), "titleLabel"), QStringLiteral("SOURCE A"));
    // Card B kept its folder while it was hidden.
    QCOMPARE(shown.cardText(QStringLiteral("B"), "detailLabel"), QStringLiteral("/vol/B"));

    // A mode set elsewhere (a restored session) shows in the segments too.
    shown.controller.setMode(AnalysisMode::SingleVolume);
    QVERIFY(single->isChecked() && !dual->isChecked());
}

// Covers both directions: a click has to reach the controller, and a change in the controller has
// to reach the box.
void FolderSelectorBarTest::checkBoxWritesTheController()
{
    ShownBar shown;
    auto *check = shown.child<QCheckBox>("intraVolumeCheck");
    QVERIFY(check->isChecked());
    QCOMPARE(check->toolTip(), QStringLiteral("In addition to comparing A vs B, scans for duplicate backup copies "
                                              "scattered inside A and inside B."));
    QTest::mouseClick(check, Qt::LeftButton);
    QCOMPARE(shown.controller.includeIntraVolumeDuplicates, false);
    QTest::mouseClick(check, Qt::LeftButton);
    QCOMPARE(shown.controller.includeIntraVolumeDuplicates, true);

    // The two clicks left the setting at true, so this is a real change and the box has to follow
    // without being clicked.
    shown.controller.setIncludeIntraVolumeDuplicates(false);
    QVERIFY(!check->isChecked());
}

// Each card has to show the folder the other one had. The names differ in their last part, which
// is all that pathLabel shows.
void FolderSelectorBarTest::swapShowsTheOtherSides()
{
    ShownBar shown;
    shown.controller.setFolderA(QStringLiteral("/vol/Old Backup"));
    shown.controller.setFolderB(QStringLiteral("/vol/New Backup"));
    auto *swap = shown.child<QPushButton>("swapButton");
    QCOMPARE(swap->toolTip(), QStringLiteral("Swap Source A and Source B"));
    QCOMPARE(swap->size(), QSize(34, 34));
    QTest::mouseClick(swap, Qt::LeftButton);
    QCOMPARE(shown.controller.folderA, QStringLiteral("/vol/New Backup"));
    QCOMPARE(shown.cardText(QStringLiteral("A"), "pathLabel"), QStringLiteral("New Backup"));
    QCOMPARE(shown.cardText(QStringLiteral("B"), "pathLabel"), QStringLiteral("Old Backup"));
}

// Two folders are needed in dual mode and only A in single mode, where a folder left in B must not
// stand in for a missing A. A run in progress blocks the button in either mode, whatever is
// selected.
void FolderSelectorBarTest::runEnabledExactlyWhenTheControllerCanStart_data()
{
    QTest::addColumn<AnalysisMode>("mode");
    QTest::addColumn<QString>("folderA");
    QTest::addColumn<QString>("folderB");
    QTest::addColumn<bool>("running");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("text");
    QTest::newRow("dual, both folders") << AnalysisMode::DualVolume << "/a" << "/b" << false << true << "Run Analyzer";
    QTest::newRow("dual, no B") << AnalysisMode::DualVolume << "/a" << "" << false << false << "Run Analyzer";
    QTest::newRow("dual, no A") << AnalysisMode::DualVolume << "" << "/b" << false << false << "Run Analyzer";
    QTest::newRow("single, no B") << AnalysisMode::SingleVolume << "/a" << "" << false << true << "Run Analyzer";
    QTest::newRow("single, no A") << AnalysisMode::SingleVolume << "" << "/b" << false << false << "Run Analyzer";
    QTest::newRow("dual, running") << AnalysisMode::DualVolume << "/a" << "/b" << true << false << "Analyzing…";
    QTest::newRow("single, running") << AnalysisMode::SingleVolume << "/a" << "" << true << false << "Analyzing…";
}

// Nothing here creates /a or /b: the button goes by whether the paths are set.
void FolderSelectorBarTest::runEnabledExactlyWhenTheControllerCanStart()
{
    QFETCH(AnalysisMode, mode);
    QFETCH(QString, folderA);
    QFETCH(QString, folderB);
    QFETCH(bool, running);
    QFETCH(bool, enabled);
    QFETCH(QString, text);

    ShownBar shown;
    shown.controller.setMode(mode);
    shown.controller.setFolderA(folderA);
    shown.controller.setFolderB(folderB);
    // The run is pretended last, over a selection already in place, so in the running rows the
    // button is off because of the phase and not for want of a folder.
    if (running)
        shown.pretendRunning();
    auto *run = shown.child<QPushButton>("runButton");
    QCOMPARE(run->isEnabled(), enabled);
    QCOMPARE(run->text(), text);
}

// Starts a real analysis through the button, unlike the tests that only pretend one, and follows
// it to the end.
void FolderSelectorBarTest::runButtonStartsARun()
{
    FixtureTree tree;
    tree.addFile(QStringLiteral("Photos/a.jpg"), 4000);
    tree.addFile(QStringLiteral("Photos/b.jpg"), 4000);
    ShownBar shown;
    // In single mode folder A is enough to start, so the fixture needs only one tree.
    QTest::mouseClick(shown.child<QPushButton>("singleModeSegment"), Qt::LeftButton);
    shown.controller.setFolderA(tree.root());
    QTest::mouseClick(shown.child<QPushButton>("runButton"), Qt::LeftButton);
    // Checked directly after the click, with no wait: the controller has to count as running
    // before control returns to the event loop, so that a second click can't start another run.
    QVERIFY(shown.controller.isRunning());
    QCOMPARE(shown.child<QPushButton>("runButton")->text(), QStringLiteral("Analyzing…"));
    // The macro keeps the event loop turning while it waits, so the run's reports can arrive. It
    // goes on as soon as the phase matches and gives up after 60 seconds.
    QTRY_COMPARE_WITH_TIMEOUT(shown.controller.phase, AnalysisPhase::Completed, 60000);
    QCOMPARE(shown.child<QPushButton>("runButton")->text(), QStringLiteral("Run Analyzer"));
    QVERIFY(shown.child<QPushButton>("runButton")->isEnabled());
}

// Tries every way to change the selection during a pretended run, then ends the run and checks
// that the ways are open again.
void FolderSelectorBarTest::runningDisablesSelection()
{
    FixtureTree tree;
    tree.addFolder(QStringLiteral("Photos"));
    ShownBar shown;
    shown.controller.setFolderA(QStringLiteral("/vol/A"));
    shown.controller.setFolderB(QStringLiteral("/vol/B"));
    shown.pretendRunning();

    // The name is passed as the message so that a failure in the loop tells which button was still
    // enabled.
    for (const char *name : {"dualModeSegment", "singleModeSegment", "swapButton"})
        QVERIFY2(!shown.child<QPushButton>(name)->isEnabled(), name);
    QVERIFY(!shown.child<QCheckBox>("intraVolumeCheck")->isEnabled());
    for (const QString &side : {QStringLiteral("A"), QStringLiteral("B")}) {
        QVERIFY(!shown.card(side)->findChild<QPushButton *>(QStringLiteral("chooseButton"))->isEnabled());
        const uitest::DragOutcome outcome =
            uitest::dragUrlsOnto(shown.card(side), {QUrl::fromLocalFile(tree.path(QStringLiteral("Photos")))});
        QVERIFY(!outcome.enterAccepted);
    }
    // A double click opens no picker (one that opened would be noted and closed).
    auto opened = std::make_shared<bool>(false);
    // The flag is shared with the handler by value, so it stays alive for as long as the handler
    // does.
    uitest::ModalAnswer picker(
        [opened](QWidget *modal) {
            *opened = true;
            modal->close();
            return true;
        },
        300);
    QTest::mouseDClick(shown.card(QStringLiteral("A")), Qt::LeftButton, {}, QPoint(4, 4));
    // Waits with the event loop running, so a picker that opens only after the double click has
    // returned would still be noticed before the flag is read.
    QTest::qWait(400);
    QVERIFY(!*opened);
    QCOMPARE(shown.controller.folderA, QStringLiteral("/vol/A"));
    QCOMPARE(shown.controller.folderB, QStringLiteral("/vol/B"));

    // The run ends: everything is offered again.
    shown.controller.cancelAnalysis();
    // No job stands behind the pretended run, so there is nothing to wait for: the controls have
    // to be back as soon as cancelAnalysis() returns.
    QVERIFY(shown.child<QPushButton>("swapButton")->isEnabled());
    QVERIFY(uitest::dragUrlsOnto(shown.card(QStringLiteral("A")),
                                 {QUrl::fromLocalFile(tree.path(QStringLiteral("Photos")))})
                .dropAccepted);
    QCOMPARE(shown.controller.folderA, tree.path(QStringLiteral("Photos")));
}

// Uses a card alone, without bar or controller, so that a request is only counted and opens no
// dialog.
void FolderSelectorBarTest::doubleClickAsksForAFolder()
{
    FolderDropCard card(QStringLiteral("SOURCE A"), Qt::red);
    card.resize(500, 60);
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    QSignalSpy asked(&card, &FolderDropCard::browseRequested);
    QTest::mouseDClick(&card, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(asked.count(), 1);
    QTest::mouseClick(card.findChild<QPushButton *>(QStringLiteral("chooseButton")), Qt::LeftButton);
    // The count runs on across both gestures: one request from the double click and one from the
    // button make 2.
    QCOMPARE(asked.count(), 2);

    card.setEnabledForSelection(false);
    QTest::mouseDClick(&card, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(asked.count(), 2);
    // A card closed for selection is no drop target at all, so it is not offered drags in the
    // first place.
    QVERIFY(!card.acceptDrops());
}

// The title depends on side and mode: each side has its own in dual mode, and single mode has a
// third for card A. The cancelled rows use one gesture per side.
void FolderSelectorBarTest::pickers_data()
{
    QTest::addColumn<AnalysisMode>("mode");
    QTest::addColumn<QString>("side");
    QTest::addColumn<QString>("how"); // "choose" or "double click"
    QTest::addColumn<QString>("answer"); // a fixture folder, or empty to cancel
    QTest::addColumn<QString>("title");

    QTest::newRow("Choose on A") << AnalysisMode::DualVolume << "A" << "choose" << "Music"
                                 << "Select Source A (Reference Folder or Volume)";
    QTest::newRow("double click on A") << AnalysisMode::DualVolume << "A" << "double click" << "Music"
                                       << "Select Source A (Reference Folder or Volume)";
    QTest::newRow("Choose on B") << AnalysisMode::DualVolume << "B" << "choose" << "Music"
                                 << "Select Source B (Comparison Folder or Volume)";
    QTest::newRow("double click on B") << AnalysisMode::DualVolume << "B" << "double click" << "Music"
                                       << "Select Source B (Comparison Folder or Volume)";
    QTest::newRow("the one volume") << AnalysisMode::SingleVolume << "A" << "choose" << "Music"
                                    << "Select Volume or Backup Folder";
    QTest::newRow("cancelled on A") << AnalysisMode::DualVolume << "A" << "choose" << ""
                                    << "Select Source A (Reference Folder or Volume)";
    QTest::newRow("cancelled on B") << AnalysisMode::DualVolume << "B" << "double click" << ""
                                    << "Select Source B (Comparison Folder or Volume)";
}

// Opens the real picker from a card, lets a prepared answer fill it in or cancel it, and checks
// both what the dialog offered and what became of the answer.
void FolderSelectorBarTest::pickers()
{
    QFETCH(AnalysisMode, mode);
    QFETCH(QString, side);
    QFETCH(QString, how);
    QFETCH(QString, answer);
    QFETCH(QString, title);

    FixtureTree tree;
    const QString photos = tree.addFolder(QStringLiteral("Photos"));
    tree.addFolder(QStringLiteral("Music"));
    ShownBar shown;
    shown.controller.setMode(mode);
    // Both sides start at Photos: the picker opens there.
    shown.controller.setFolderA(photos);
    shown.controller.setFolderB(photos);

    uitest::SeenFileDialog seen;
    // The answer has to be ready before the click, because a modal picker holds up the click until
    // it is closed. The record is declared first and so outlives the picker object it is handed
    // to.
    auto picker = uitest::answerFileDialog(seen, answer.isEmpty() ? QString() : tree.path(answer));
    FolderDropCard *card = shown.card(side);
    if (how == QLatin1String("choose"))
        QTest::mouseClick(card->findChild<QPushButton *>(QStringLiteral("chooseButton")), Qt::LeftButton);
    else
        QTest::mouseDClick(card, Qt::LeftButton, {}, QPoint(4, 4));

    // Checked first: without a dialog the fields below would hold only their starting values and
    // their failures would mislead.
    QVERIFY(seen.shown);
    QCOMPARE(seen.title, title);
    QCOMPARE(seen.directory, photos);
    QCOMPARE(seen.fileMode, QFileDialog::Directory);
    QVERIFY(seen.directoriesOnly);
    // Cancelling has to leave the folder as it was, not clear it.
    const QString expected = answer.isEmpty() ? photos : tree.path(answer);
    QCOMPARE(side == QLatin1String("A") ? shown.controller.folderA : shown.controller.folderB, expected);
    // Both sides began at Photos and the answer is Music, so a folder written to the wrong side
    // shows up here.
    QCOMPARE(side == QLatin1String("A") ? shown.controller.folderB : shown.controller.folderA, photos);
    QCOMPARE(shown.cardText(side, "detailLabel"), expected);
}

// QTEST_MAIN supplies main(). The .moc file is included because the class with Q_OBJECT is defined
// in this source file and not in a header.
QTEST_MAIN(FolderSelectorBarTest)
#include "tst_folderselectorbar.moc"
