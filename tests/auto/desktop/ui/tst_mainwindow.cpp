// The main window driven as a user would: its menus, shortcuts and toolbar,
// the page and enabled actions for every phase, the status line, the open,
// save and export flows through the real file dialogs, and the theme's
// return after a palette change.

#include "mainwindowharness.h"
#include "palettes.h"
#include "uitestsupport.h"

#include "atomicfilewriter.h"
#include "fixturetree.h"
#include "platform/platform.h"
#include "savedanalysissession.h"
#include "smallfilesystem.h"
#include "theme.h"

#include <QCheckBox>
#include <QFrame>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWidgetAction>
#include <QtTest>

#include <cerrno>

using qv::AnalysisPhase;
using qv::ui::MainWindow;
using qv::ui::SymbolIcon;
using qv::ui::Theme;
using uitest::LoadedResults;
using uitest::MainWindowHarness;

namespace {

// Joins the action's key sequences with ", " in the order the action holds them. PortableText
// gives "Ctrl+O" on every platform, where native text would differ on macOS. An action without
// shortcuts gives an empty string, which is why the About row in menus_data() has two spaces
// between its bars.
QString shortcutsText(const QAction *action)
{
    QStringList keys;
    for (const QKeySequence &key : action->shortcuts())
        keys << key.toString(QKeySequence::PortableText);
    return keys.join(QLatin1String(", "));
}

// TextHeuristicRole is what Qt gives an action whose role was never set, so it prints as "-".
// Roles not named here become "other", which no expected row contains, so an item given such a
// role fails the comparison in menus().
QString roleText(QAction::MenuRole role)
{
    switch (role) {
    case QAction::PreferencesRole: return QStringLiteral("preferences");
    case QAction::AboutRole: return QStringLiteral("about");
    case QAction::TextHeuristicRole: return QStringLiteral("-");
    default: return QStringLiteral("other");
    }
}

// One line per menu item: text | keys | role | icon, or "---" for a separator.
QStringList menuLines(QMenu *menu)
{
    QStringList lines;
    for (const QAction *action : menu->actions()) {
        if (action->isSeparator()) {
            // A separator has no text, keys or icon worth comparing, but its position counts, so
            // it takes a line of its own.
            lines << QStringLiteral("---");
            continue;
        }
        // The four-argument arg() fills the markers in a single pass, so a "%1" or "%2" inside an
        // item's text would stay as it is instead of being replaced by a later value.
        lines << QStringLiteral("%1 | %2 | %3 | %4")
                     .arg(action->text(), shortcutsText(action), roleText(action->menuRole()),
                          action->icon().isNull() ? QStringLiteral("no icon") : QStringLiteral("icon"));
    }
    return lines;
}

// Looks through the top-level entries of the menu bar only. The title has to include the mnemonic
// mark, as in "&File", because text() returns it. The result is null when no title fits, and
// menus() checks for that before menuLines() dereferences it.
QMenu *menuTitled(QMainWindow *window, const QString &title)
{
    for (QAction *action : window->menuBar()->actions()) {
        if (action->text() == title)
            return action->menu();
    }
    return nullptr;
}

// A file that cannot be opened gives a marker text instead of empty bytes, so a missing file
// cannot pass for an empty one and the marker shows up in the failed comparison.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Replaces whatever the file held. A short write counts as a failure, and the file is closed when
// the function returns, so callers can go on to use the path at once.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Presses `key` on the window for a flow that opens a file dialog; see uitest::runFileFlow.
uitest::SeenMessage runFileFlow(const MainWindowHarness &harness, Qt::Key key, Qt::KeyboardModifiers modifiers,
                                const QString &path, uitest::SeenFileDialog &seen)
{
    // The key press goes in as a callable, so the helper decides when it happens. The captures are
    // references to this function's parameters, which stay alive for the length of the call.
    return uitest::runFileFlow([&] { harness.press(key, modifiers); }, path, seen);
}

} // namespace

// Qt Test runs the private slots in declaration order, and a slot named like a test with "_data"
// added supplies its rows. The tests each build their own MainWindowHarness, so no window or
// controller state passes from one to the next. What they do share is the application object: its
// palette, its style sheet and the dialog attribute set in initTestCase().
class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void windowFrame();
    void menus_data();
    void menus();
    void menuIconsArePaintedInTheirColours_data();
    void menuIconsArePaintedInTheirColours();
    void toolbar();
    void pageAndActionsFollowThePhase_data();
    void pageAndActionsFollowThePhase();
    void cancelAndDismissReturnToTheWelcomePage();
    void viewShortcutsSetTheLayout();
    void findChangesNothingOnTheWelcomePage();
    void statusLine_data();
    void statusLine();
    void runSaveAndReopenThroughTheDialogs();
    void filtersChangedDuringARunShowInTheTrees();
    void defaultSessionNames_data();
    void defaultSessionNames();
    void openFailed_data();
    void openFailed();
    void exportReplacesThePreviousReport();
    void writeFailuresWarn_data();
    void writeFailuresWarn();
    void nothingToSaveOrExportOpensNoDialog();
    void paletteChangeAppliesTheStyleOnce();
};

void MainWindowTest::initTestCase()
{
    // The widget dialogs are the ones a test can type into on every platform.
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    // The palette comes before the style, because the sheet that Theme builds depends on whether
    // the palette is light or dark. The tests start from the light one.
    uitest::usePalette(false);
    Theme::applyApplicationStyle(*qApp);
}

// Runs after each test function and each data row, even when a check has failed. A failed QCOMPARE
// returns from the test at once, so a reset at the end of a test that switched to the dark palette
// would be skipped, and the next test would start dark.
void MainWindowTest::cleanup()
{
    uitest::usePalette(false);
}

// Checks a window straight after construction, before any folder, result or failure reaches it.
// The empty error label and the hardware profile in the status line both depend on that.
void MainWindowTest::windowFrame()
{
    MainWindowHarness harness;
    MainWindow *window = harness.window.get();
    QCOMPARE(window->windowTitle(), QStringLiteral("Quorvel"));
    QCOMPARE(window->minimumSize(), QSize(960, 680));
    QCOMPARE(window->size(), QSize(1220, 800));

    // Selection bar, a 1 px divider and the page stack, top to bottom.
    auto *layout = qobject_cast<QVBoxLayout *>(window->centralWidget()->layout());
    // qobject_cast gives null for a missing layout or one of another type. QVERIFY then leaves the
    // test before the pointer is used.
    QVERIFY(layout);
    QCOMPARE(layout->count(), 3);
    QCOMPARE(layout->contentsMargins(), QMargins(0, 0, 0, 0));
    QCOMPARE(layout->spacing(), 0);
    QCOMPARE(layout->itemAt(0)->widget()->objectName(), QStringLiteral("selectorBar"));
    auto *divider = qobject_cast<QFrame *>(layout->itemAt(1)->widget());
    QVERIFY(divider && divider->property("higDivider").toBool());
    QCOMPARE(divider->height(), 1);
    QCOMPARE(layout->itemAt(2)->widget(), harness.pages());
    // The argument is the item's index, not a factor: item 2 is the page stack, and its stretch
    // factor must be 1 so that it takes up the spare height.
    QCOMPARE(layout->stretch(2), 1);

    // Position matters as much as name, because the stack is indexed with the MainWindow page
    // constants, here and in cancelAndDismissReturnToTheWelcomePage(). Reordering the pages means
    // changing both the constants and this list.
    const QStringList pageNames{QStringLiteral("welcomePage"), QStringLiteral("scanningOverlay"),
                                QStringLiteral("dashboard"), QStringLiteral("failurePage")};
    QCOMPARE(harness.pages()->count(), 4);
    for (int index = 0; index < 4; ++index)
        QCOMPARE(harness.pages()->widget(index)->objectName(), pageNames[index]);

    // The failure page: title, secondary-coloured error text, Dismiss.
    QWidget *failure = harness.pages()->widget(MainWindow::FailurePage);
    QStringList texts;
    for (const QLabel *label : failure->findChildren<QLabel *>()) {
        // No failure has been reported yet, so the error label is empty and is passed over. That
        // leaves the title as the one expected text; a stray message in a fresh window would add a
        // second entry and fail the comparison.
        if (!label->text().isEmpty())
            texts << label->text();
    }
    QCOMPARE(texts, QStringList{QStringLiteral("Analysis Failed")});
    auto *error = failure->findChild<QLabel *>(QStringLiteral("errorLabel"));
    QVERIFY(error->wordWrap());
    // HexArgb writes the colour as #aarrggbb. The default name() drops the alpha, so a translucent
    // secondary colour would not match the style sheet.
    QCOMPARE(error->styleSheet(), QStringLiteral("color: %1;").arg(Theme::secondaryText().name(QColor::HexArgb)));
    auto *dismiss = failure->findChild<QPushButton *>();
    QCOMPARE(dismiss->text(), QStringLiteral("Dismiss"));
    QCOMPARE(dismiss->width(), 120);

    // The status line starts with the hardware profile, on the right.
    QCOMPARE(harness.statusText(), qv::platform::detectCapabilities().summaryLine());
    auto *status = window->findChild<QLabel *>(QStringLiteral("statusLabel"));
    QCOMPARE(status->font().pointSize(), Theme::captionFont().pointSize());
    QCOMPARE(status->styleSheet(), QStringLiteral("color: %1;").arg(Theme::secondaryText().name(QColor::HexArgb)));
}

// A row describes a whole menu, in order and in the format of menuLines(). Adding, moving or
// renaming an item, or changing its shortcut, role or icon, therefore needs a change here as well.
void MainWindowTest::menus_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QStringList>("items");
    const QString ellipsis = QStringLiteral("\u2026");
    QTest::newRow("File") << "&File"
                          << QStringList{"Open Saved Scan" + ellipsis + " | Ctrl+O | - | icon",
                                         "Save Scan Results" + ellipsis + " | Ctrl+S | - | icon",
                                         "---",
                                         "Export Markdown Report" + ellipsis + " | Ctrl+Shift+E | - | icon",
                                         "---",
                                         "Settings" + ellipsis + " | Ctrl+, | preferences | icon"};
    QTest::newRow("Analysis") << "&Analysis"
                              << QStringList{"Run Analyzer | Ctrl+R | - | icon", "Cancel Analysis | Ctrl+. | - | icon",
                                             "---", "Find in Results" + ellipsis + " | Ctrl+F | - | no icon"};
    QTest::newRow("View") << "&View"
                          << QStringList{"Dual Tree | Ctrl+1 | - | no icon", "Decision Studio | Ctrl+2 | - | no icon",
                                         "Linked Tree | Ctrl+3 | - | no icon", "Single Tree | Ctrl+4 | - | no icon",
                                         "Match List | Ctrl+5 | - | no icon"};
    QTest::newRow("Help") << "&Help" << QStringList{"About Quorvel |  | about | no icon"};
}

void MainWindowTest::menus()
{
    QFETCH(QString, menu);
    QFETCH(QStringList, items);
    MainWindowHarness harness;
    QStringList titles;
    for (const QAction *action : harness.window->menuBar()->actions())
        titles << action->text();
    // The extra parentheses are needed because the preprocessor does not treat braces as grouping:
    // without them, the commas in the list would split it into several macro arguments. Lists of
    // one element, as in windowFrame(), do without.
    QCOMPARE(titles, (QStringList{"&File", "&Analysis", "&View", "&Help"}));
    QMenu *found = menuTitled(harness.window.get(), menu);
    QVERIFY(found);
    QCOMPARE(menuLines(found), items);
}

// The colours are stored by name, not as QColor values. This function runs before the test has
// switched to the dark palette, so a colour read from Theme here would belong to the light one.
void MainWindowTest::menuIconsArePaintedInTheirColours_data()
{
    QTest::addColumn<QByteArray>("action");
    QTest::addColumn<QString>("colour");
    // A point on each glyph's strokes, as fractions of its size.
    QTest::addColumn<QPointF>("probe");
    QTest::newRow("Open") << QByteArray("openAction") << "primaryText" << QPointF(0.50, 0.50);
    QTest::newRow("Save") << QByteArray("saveAction") << "primaryText" << QPointF(0.50, 0.45);
    QTest::newRow("Export") << QByteArray("exportAction") << "primaryText" << QPointF(0.50, 0.36);
    QTest::newRow("Settings") << QByteArray("settingsAction") << "primaryText" << QPointF(0.50, 0.16);
    QTest::newRow("Run") << QByteArray("runAction") << "accentColor" << QPointF(0.45, 0.50);
    QTest::newRow("Cancel") << QByteArray("cancelAction") << "red" << QPointF(0.50, 0.50);
}

// Renders the action's icon, reads one pixel on a stroke of the glyph and compares it with the
// Theme colour the row names.
void MainWindowTest::menuIconsArePaintedInTheirColours()
{
    QFETCH(QByteArray, action);
    QFETCH(QString, colour);
    QFETCH(QPointF, probe);
    // Comes before the window is built, so that the icons and the expected colour below are both
    // taken from the dark palette. cleanup() brings the light one back.
    uitest::usePalette(true);
    MainWindowHarness harness;
    const QColor expected = colour == QLatin1String("primaryText") ? Theme::primaryText()
        : colour == QLatin1String("accentColor")                   ? Theme::accentColor()
                                                                   : Theme::red();
    const QIcon icon = harness.action(action.constData())->icon();
    QCOMPARE(icon.availableSizes(), QList<QSize>{QSize(32, 32)});
    // 16 by 16 logical pixels at a ratio of 2.0 make an image of 32 by 32 real pixels, the one
    // size the icon holds, so nothing is rescaled before the pixel is read.
    const QImage image = icon.pixmap(QSize(16, 16), 2.0).toImage().convertToFormat(QImage::Format_ARGB32);
    // The probe fractions are scaled by the 32 pixels of the image and cut to whole numbers. The
    // Export probe (0.50, 0.36) becomes (16, 11), since 0.36 * 32 is 11.52.
    const QColor pixel = image.pixelColor(int(probe.x() * 32), int(probe.y() * 32));
    // rgb() always reports full alpha, so opacity needs its own test. Without it, a nearly
    // transparent pixel of the right colour would pass although the probe had missed the stroke.
    QVERIFY2(pixel.alpha() > 240 && pixel.rgb() == expected.rgb(),
             qPrintable(pixel.name(QColor::HexArgb) + QStringLiteral(" instead of ") + expected.name()));
}

// The entries are compared by pointer, so the toolbar has to hold the window's own named actions.
// Separate actions with the same text would not follow the enabled state that
// pageAndActionsFollowThePhase() checks.
void MainWindowTest::toolbar()
{
    MainWindowHarness harness;
    const QList<QToolBar *> toolbars = harness.window->findChildren<QToolBar *>();
    QCOMPARE(toolbars.size(), 1);
    QToolBar *toolbar = toolbars.first();
    QCOMPARE(toolbar->windowTitle(), QStringLiteral("Main Toolbar"));
    QVERIFY(!toolbar->isMovable());
    QVERIFY(!toolbar->isFloatable());
    QCOMPARE(toolbar->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    QCOMPARE(toolbar->iconSize(), QSize(16, 16));

    const QList<QAction *> actions = toolbar->actions();
    QCOMPARE(actions.size(), 5);
    QCOMPARE(actions[0], harness.action("openAction"));
    QCOMPARE(actions[1], harness.action("saveAction"));
    QCOMPARE(actions[2], harness.action("exportAction"));
    // A bare widget added to a toolbar is wrapped in a QWidgetAction, so the spacer appears among
    // the actions, and widgetForAction() is the way back to the widget.
    auto *spacer = qobject_cast<QWidgetAction *>(actions[3]);
    QVERIFY(spacer);
    QWidget *spacerWidget = toolbar->widgetForAction(spacer);
    QCOMPARE(spacerWidget->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(spacerWidget->sizePolicy().verticalPolicy(), QSizePolicy::Preferred);
    QCOMPARE(actions[4], harness.action("settingsAction"));
    // The spacer pushes Settings to the right edge.
    QWidget *settingsButton = toolbar->widgetForAction(actions[4]);
    // The 40 pixels leave room for margins at the toolbar's end. With a toolbar 1220 pixels wide,
    // the button's right edge has to lie beyond x = 1180.
    QVERIFY(settingsButton->geometry().right() > toolbar->width() - 40);
}

// The state text is input, not just a label: the test searches it for "matches", "summary", "no
// summary" and the leading phase name. The rows together say that Open is off only while a phase
// is running, Save and Export need a summary and no running phase, Run needs both folders and no
// running phase, and Cancel is on only during one.
void MainWindowTest::pageAndActionsFollowThePhase_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("foldersChosen");
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("open");
    QTest::addColumn<bool>("saveAndExport");
    QTest::addColumn<bool>("run");
    QTest::addColumn<bool>("cancel");

    const int welcome = MainWindow::WelcomePage;
    const int overlay = MainWindow::ScanningPage;
    const int dashboard = MainWindow::DashboardPage;
    const int failure = MainWindow::FailurePage;
    QTest::newRow("idle, nothing chosen") << "idle" << false << welcome << true << false << false << false;
    QTest::newRow("idle, folders chosen") << "idle" << true << welcome << true << false << true << false;
    QTest::newRow("idle, matches kept") << "idle with matches" << true << dashboard << true << true << true << false;
    QTest::newRow("idle, matches without summary")
        << "idle with matches, no summary" << true << dashboard << true << false << true << false;
    // Gives two rows for each running phase. The second loads a finished summary first, to show
    // that results of an earlier run neither bring the dashboard back nor enable Save and Export
    // while the new run works.
    for (const char *phase : {"scanning A", "scanning B", "scanning both", "comparing"}) {
        QTest::addRow("%s", phase) << phase << true << overlay << false << false << false << true;
        QTest::addRow("%s, earlier summary", phase)
            << QString::fromLatin1(phase) + QStringLiteral(" with summary") << true << overlay << false << false
            << false << true;
    }
    QTest::newRow("completed") << "completed" << true << dashboard << true << true << true << false;
    QTest::newRow("completed, folders cleared") << "completed" << false << dashboard << true << true << false << false;
    QTest::newRow("completed without summary")
        << "completed, no summary" << true << dashboard << true << false << true << false;
    QTest::newRow("failed") << "failed" << true << failure << true << false << true << false;
    QTest::newRow("failed, summary kept") << "failed with summary" << true << failure << true << true << true << false;
}

// Builds the state in layers: results, then a return to idle, a running phase or a failure, and
// the folders at the end. The order counts, since loading results leaves the controller completed
// and would undo a phase set before it.
void MainWindowTest::pageAndActionsFollowThePhase()
{
    QFETCH(QString, state);
    QFETCH(bool, foldersChosen);
    QFETCH(int, page);
    QFETCH(bool, open);
    QFETCH(bool, saveAndExport);
    QFETCH(bool, run);
    QFETCH(bool, cancel);

    MainWindowHarness harness;
    qv::AnalyzerController *controller = harness.controller();
    const LoadedResults results;
    // Plain "idle", "failed" and the plain scanning states load nothing. A text with "no summary"
    // also contains "summary", so it enters this branch and is then loaded without one. "idle with
    // matches, no summary" thus ends up with matches, no summary and, after the cancel below, the
    // idle phase.
    if (state.contains(QLatin1String("matches")) || state.contains(QLatin1String("summary")) ||
        state.startsWith(QLatin1String("completed")))
        results.loadInto(controller, !state.contains(QLatin1String("no summary")));
    if (state.startsWith(QLatin1String("idle")))
        controller->cancelAnalysis();
    // The names are matched as prefixes, so "scanning A with summary" finds "scanning A". At most
    // one entry fits, because the comparison is case-sensitive: "scanning both" does not start
    // with "scanning B".
    const struct {
        const char *name;
        AnalysisPhase phase;
    } running[] = {{"scanning A", AnalysisPhase::ScanningSourceA},
                   {"scanning B", AnalysisPhase::ScanningSourceB},
                   {"scanning both", AnalysisPhase::ScanningBoth},
                   {"comparing", AnalysisPhase::Comparing}};
    for (const auto &entry : running) {
        if (state.startsWith(QLatin1String(entry.name)))
            controller->applyPhaseUpdate(controller->runGeneration, entry.phase, QStringLiteral("Working..."));
    }
    if (state.startsWith(QLatin1String("failed")))
        controller->applyScanFailure(controller->runGeneration, QStringLiteral("Cannot read <Source A>: gone"));
    // Folders last: a change of inputs alone must bring the window up to date.
    controller->setFolderA(foldersChosen ? QStringLiteral("/vol/A") : QString());
    controller->setFolderB(foldersChosen ? QStringLiteral("/vol/B") : QString());

    QCOMPARE(harness.page(), page);
    QCOMPARE(harness.action("openAction")->isEnabled(), open);
    QCOMPARE(harness.action("saveAction")->isEnabled(), saveAndExport);
    QCOMPARE(harness.action("exportAction")->isEnabled(), saveAndExport);
    QCOMPARE(harness.action("runAction")->isEnabled(), run);
    QCOMPARE(harness.action("cancelAction")->isEnabled(), cancel);
    // These three stay enabled whatever the phase. For Find this means its shortcut also gets
    // through when there are no results; findChangesNothingOnTheWelcomePage() covers that case.
    for (const char *always : {"settingsAction", "findAction", "aboutAction"})
        QVERIFY2(harness.action(always)->isEnabled(), always);
    // The message contains <Source A>, which rich text would read as a tag. The page has to return
    // it character for character.
    if (page == MainWindow::FailurePage)
        QCOMPARE(harness.errorText(), QStringLiteral("Cannot read <Source A>: gone"));
}

void MainWindowTest::cancelAndDismissReturnToTheWelcomePage()
{
    MainWindowHarness harness;
    qv::AnalyzerController *controller = harness.controller();
    controller->applyPhaseUpdate(controller->runGeneration, AnalysisPhase::ScanningBoth, QStringLiteral("Scanning"));
    QCOMPARE(harness.page(), int(MainWindow::ScanningPage));
    // Presses the shortcut of Cancel Analysis, Ctrl+. in the menu, and leaves the modifiers to the
    // default of press().
    harness.press(Qt::Key_Period);
    QCOMPARE(controller->phase, AnalysisPhase::Idle);
    QCOMPARE(harness.page(), int(MainWindow::WelcomePage));

    // The generation is read again here, after the cancel, so the failure carries the number the
    // controller holds now and not one from before the cancel.
    controller->applyScanFailure(controller->runGeneration, QStringLiteral("Source B is not a folder"));
    QCOMPARE(harness.page(), int(MainWindow::FailurePage));
    auto *dismiss = harness.pages()->widget(MainWindow::FailurePage)->findChild<QPushButton *>();
    QTest::mouseClick(dismiss, Qt::LeftButton);
    QCOMPARE(controller->phase, AnalysisPhase::Idle);
    // Dismissing has to clear the message as well as the phase, or the controller would be idle
    // and still hold the text of an old failure.
    QVERIFY(controller->errorMessage.isEmpty());
    QCOMPARE(harness.page(), int(MainWindow::WelcomePage));
}

void MainWindowTest::viewShortcutsSetTheLayout()
{
    using qv::ViewLayoutMode;
    MainWindowHarness harness;
    qv::AnalyzerController *controller = harness.controller();
    // Key 1 is last on purpose. By then the layout is the match list, so Ctrl+1 has to change
    // something; at the head of the list it could pass without effect if the window already
    // started in the dual tree.
    const struct {
        Qt::Key key;
        ViewLayoutMode layout;
    } keys[] = {{Qt::Key_2, ViewLayoutMode::DecisionStudio},
                {Qt::Key_3, ViewLayoutMode::LinkedTree},
                {Qt::Key_4, ViewLayoutMode::SingleTree},
                {Qt::Key_5, ViewLayoutMode::MatchList},
                {Qt::Key_1, ViewLayoutMode::DualTree}};
    for (const auto &entry : keys) {
        harness.press(entry.key);
        QCOMPARE(controller->layoutMode, entry.layout);
    }
    // In single-volume mode the controller shows the single tree for Ctrl+1.
    controller->setMode(qv::AnalysisMode::SingleVolume);
    // Moves away from the tree layouts first. If setMode() alone had already chosen the single
    // tree, the check after Ctrl+1 would prove nothing.
    harness.press(Qt::Key_5);
    harness.press(Qt::Key_1);
    QCOMPARE(controller->layoutMode, ViewLayoutMode::SingleTree);
}

// Find in Results stays enabled without results, so the key press reaches its handler. It must
// neither leave the welcome page nor disturb the idle controller.
void MainWindowTest::findChangesNothingOnTheWelcomePage()
{
    MainWindowHarness harness;
    QCOMPARE(harness.page(), int(MainWindow::WelcomePage));
    harness.press(Qt::Key_F);
    QCOMPARE(harness.page(), int(MainWindow::WelcomePage));
    QCOMPARE(harness.controller()->phase, AnalysisPhase::Idle);
}

// The durations show the rounding to one decimal: 12.34 becomes 12.3, 3.96 becomes 4.0 with its
// zero kept, and 125.04 becomes 125.0. The file count 1234567 must appear without thousands
// separators.
void MainWindowTest::statusLine_data()
{
    QTest::addColumn<bool>("singleVolume");
    QTest::addColumn<double>("duration");
    QTest::addColumn<int>("filesA");
    QTest::addColumn<int>("filesB");
    QTest::addColumn<bool>("parallel");
    QTest::addColumn<QString>("expected");
    QTest::newRow("single volume: Source B counts zero")
        << true << 12.34 << 7 << 0 << false << QStringLiteral("Completed in 12.3s \u00b7 Scanned 7 + 0 files");
    QTest::newRow("parallel dual-drive run")
        << false << 3.96 << 1200 << 34000 << true
        << QStringLiteral("Completed in 4.0s \u00b7 Scanned 1200 + 34000 files \u00b7 Parallel Dual-Drive I/O");
    QTest::newRow("sequential run, no digit grouping")
        << false << 125.04 << 1234567 << 2 << false
        << QStringLiteral("Completed in 125.0s \u00b7 Scanned 1234567 + 2 files");
}

void MainWindowTest::statusLine()
{
    QFETCH(bool, singleVolume);
    QFETCH(double, duration);
    QFETCH(int, filesA);
    QFETCH(int, filesB);
    QFETCH(bool, parallel);
    QFETCH(QString, expected);

    MainWindowHarness harness;
    qv::AnalyzerController *controller = harness.controller();
    // Taken before any results are loaded, so it is the text of a fresh window. The second window
    // further down is compared with it.
    const QString profile = harness.statusText();
    controller->setMode(singleVolume ? qv::AnalysisMode::SingleVolume : qv::AnalysisMode::DualVolume);
    LoadedResults results;
    results.summary.durationSeconds = duration;
    results.summary.filesScannedA = filesA;
    results.summary.filesScannedB = filesB;
    results.summary.usedParallelScan = parallel;
    results.loadInto(controller);
    QCOMPARE(harness.statusText(), expected);

    // A restored session never says parallel: the session file does not keep it.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("run.qvsession"));
    QVERIFY(controller->buildSessionSnapshot().saveToFile(path, nullptr));
    MainWindowHarness reopened;
    // The second window still shows the hardware profile although the first one has results, so
    // the text checked after Ctrl+O can only come from the opened file.
    QCOMPARE(reopened.statusText(), profile);
    uitest::SeenFileDialog seen;
    // Has to be set up before the key press, because the dialog has already come and gone by the
    // time press() returns. The result is kept in a variable so that it lives through the press;
    // an unnamed one would be destroyed at the end of this statement.
    auto answer = uitest::answerFileDialog(seen, path);
    reopened.press(Qt::Key_O);
    QVERIFY(seen.shown);
    QCOMPARE(reopened.statusText(), QString(expected).remove(QStringLiteral(" \u00b7 Parallel Dual-Drive I/O")));
}

// Goes once round the whole cycle with real files: run, save, run again, then open the saved file
// in a second window and compare it with the first run's matches.
void MainWindowTest::runSaveAndReopenThroughTheDialogs()
{
    FixtureTree tree;
    for (const char *side : {"left", "right"}) {
        tree.addFile(QStringLiteral("%1/Photos/a.jpg").arg(QLatin1String(side)), 3000);
        tree.addFile(QStringLiteral("%1/Photos/b.jpg").arg(QLatin1String(side)), 5000);
    }
    MainWindowHarness harness;
    qv::AnalyzerController *controller = harness.controller();
    controller->setFolderA(tree.path(QStringLiteral("left")));
    controller->setFolderB(tree.path(QStringLiteral("right")));
    QVERIFY(harness.action("runAction")->isEnabled());
    harness.press(Qt::Key_R);
    QVERIFY(controller->isRunning());
    QCOMPARE(harness.page(), int(MainWindow::ScanningPage));
    // Keeps the event loop turning until the phase arrives, for at most 30 seconds. A plain wait
    // would block the delivery of the results.
    QTRY_COMPARE_WITH_TIMEOUT(controller->phase, AnalysisPhase::Completed, 30000);
    QCOMPARE(harness.page(), int(MainWindow::DashboardPage));
    QVERIFY(!controller->matches.isEmpty());
    // A copy, because the second run below replaces the controller's list, while the session file
    // holds the matches of this first run.
    const QList<qv::FolderMatch> saved = controller->matches;
    const QString completed = harness.statusText();
    // The duration differs from run to run, so only its shape is checked. The closing $ also rules
    // out anything after "files", such as the parallel suffix.
    QVERIFY2(QRegularExpression(QStringLiteral("^Completed in \\d+\\.\\ds \u00b7 Scanned 2 \\+ 2 files$"))
                 .match(completed)
                 .hasMatch(),
             qPrintable(completed));

    // Save under the proposed name's folder of our choosing.
    const QString sessionPath = tree.path(QStringLiteral("saved.qvsession"));
    uitest::SeenFileDialog saveDialog;
    auto saveAnswer = uitest::answerFileDialog(saveDialog, sessionPath);
    harness.press(Qt::Key_S);
    QVERIFY(saveDialog.shown);
    QCOMPARE(saveDialog.title, QStringLiteral("Save Scan Results"));
    // "left" and "right" are the last parts of the two folder paths. The digits are the date and
    // time of the save, which defaultSessionNames() compares with the clock.
    QVERIFY2(QRegularExpression(QStringLiteral("^Scan_left_vs_right_\\d{4}-\\d{2}-\\d{2}_\\d{2}-\\d{2}\\.qvsession$"))
                 .match(saveDialog.fileName)
                 .hasMatch(),
             qPrintable(saveDialog.fileName));
    QCOMPARE(saveDialog.filters, (QStringList{"Quorvel Session (*.qvsession)", "JSON (*.json)"}));
    QVERIFY(QFileInfo(sessionPath).size() > 0);

    // A new run starts: the status keeps the last run's figures meanwhile.
    harness.press(Qt::Key_R);
    QCOMPARE(harness.page(), int(MainWindow::ScanningPage));
    QCOMPARE(harness.statusText(), completed);
    QVERIFY(!harness.action("saveAction")->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(controller->phase, AnalysisPhase::Completed, 30000);

    // Reopen in a fresh window.
    MainWindowHarness reopened;
    uitest::SeenFileDialog openDialog;
    auto openAnswer = uitest::answerFileDialog(openDialog, sessionPath);
    reopened.press(Qt::Key_O);
    QVERIFY(openDialog.shown);
    QCOMPARE(openDialog.title, QStringLiteral("Open Saved Scan Results"));
    QCOMPARE(openDialog.fileName, QString());
    QCOMPARE(openDialog.filters, (QStringList{"Quorvel Sessions (*.qvsession *.json)", "All Files (*)"}));

    qv::AnalyzerController *restored = reopened.controller();
    QCOMPARE(restored->phase, AnalysisPhase::Completed);
    QCOMPARE(reopened.page(), int(MainWindow::DashboardPage));
    QCOMPARE(restored->folderA, tree.path(QStringLiteral("left")));
    QCOMPARE(restored->folderB, tree.path(QStringLiteral("right")));
    // The sizes come first: a mismatch leaves the test here, so the loop cannot index past the end
    // of the restored list. The loop compares position by position, which makes the order of the
    // matches part of what a session must keep.
    QCOMPARE(restored->matches.size(), saved.size());
    for (int index = 0; index < saved.size(); ++index) {
        QCOMPARE(restored->matches[index].id, saved[index].id);
        QCOMPARE(restored->matches[index].folderA.path, saved[index].folderA.path);
        QCOMPARE(restored->matches[index].folderB.path, saved[index].folderB.path);
    }
    QVERIFY(reopened.action("saveAction")->isEnabled());
    QVERIFY(reopened.action("exportAction")->isEnabled());
    // The duration is read from the restored summary and formatted with one decimal, as the status
    // line does it, so the expected text needs no fixed time.
    QCOMPARE(reopened.statusText(),
             QStringLiteral("Completed in %1s \u00b7 Scanned 2 + 2 files")
                 .arg(QString::number(restored->summary->durationSeconds, 'f', 1)));
}

// The rows under each tree's root, as "name: status".
static QStringList rowsBelowTheRoot(QTreeView *view)
{
    QStringList rows;
    const QAbstractItemModel *model = view->model();
    // The first top-level row stands for the chosen folder itself, and its children are the rows
    // wanted. The model is the one the view displays, so filtering shows in the result, while
    // collapsed rows are still listed. An empty model gives an empty list.
    const QModelIndex root = model->index(0, 0);
    for (int row = 0; row < model->rowCount(root); ++row)
        rows << model->index(row, 0, root).data().toString() + QStringLiteral(": ")
                    + model->index(row, 1, root).data().toString();
    return rows;
}

void MainWindowTest::filtersChangedDuringARunShowInTheTrees()
{
    // Photos and Docs are copies; Misc (one file, too few to match) is only on the left.
    FixtureTree tree;
    for (const QString side : {QStringLiteral("left"), QStringLiteral("right")}) {
        tree.addFile(side + QStringLiteral("/Photos/a.jpg"), 3000);
        tree.addFile(side + QStringLiteral("/Photos/b.jpg"), 3000);
        tree.addFile(side + QStringLiteral("/Docs/x.txt"), 2000);
        tree.addFile(side + QStringLiteral("/Docs/y.txt"), 2000);
    }
    tree.addFile(QStringLiteral("left/Misc/n.txt"), 3000);
    MainWindowHarness harness;
    qv::AnalyzerController *controller = harness.controller();
    controller->setFolderA(tree.path(QStringLiteral("left")));
    controller->setFolderB(tree.path(QStringLiteral("right")));
    auto *search = harness.window->findChild<QLineEdit *>(QStringLiteral("searchBox"));
    // Found by its visible text, so rewording the label breaks this lookup. It stays null when no
    // box fits, and the QVERIFY below catches that before the pointer is used.
    QCheckBox *showUnique = nullptr;
    for (QCheckBox *box : harness.window->findChildren<QCheckBox *>()) {
        if (box->text() == QLatin1String("Show Unique Folders"))
            showUnique = box;
    }
    auto *treeA = harness.window->findChild<QTreeView *>(QStringLiteral("treeA"));
    auto *treeB = harness.window->findChild<QTreeView *>(QStringLiteral("treeB"));
    QVERIFY(search && showUnique && treeA && treeB);

    harness.press(Qt::Key_R);
    QVERIFY(controller->isRunning());
    // Only the event loop delivers the results: these come while the run works.
    search->setText(QStringLiteral("s"));
    showUnique->setChecked(true);
    QTRY_COMPARE_WITH_TIMEOUT(controller->phase, AnalysisPhase::Completed, 30000);
    QCOMPARE(harness.page(), int(MainWindow::DashboardPage));
    // "s" is in Docs, Misc and Photos; Misc shows only with the unique folders.
    QCOMPARE(rowsBelowTheRoot(treeA), (QStringList{"Docs: Exact Match", "Misc: Unique", "Photos: Exact Match"}));
    // Misc exists only under "left", so the right tree must not list it even though unique folders
    // are shown.
    QCOMPARE(rowsBelowTheRoot(treeB), (QStringList{"Docs: Exact Match", "Photos: Exact Match"}));

    // The next run starts with these filters and keeps them.
    search->setText(QStringLiteral("hot"));
    harness.press(Qt::Key_R);
    QTRY_COMPARE_WITH_TIMEOUT(controller->phase, AnalysisPhase::Completed, 30000);
    // Of the three names only "Photos" contains "hot". The box for unique folders is still
    // checked, so it is the search text alone that takes Misc out of the left tree.
    QCOMPARE(rowsBelowTheRoot(treeA), QStringList{"Photos: Exact Match"});
    QCOMPARE(rowsBelowTheRoot(treeB), QStringList{"Photos: Exact Match"});
}

// A prefix ends just before the time stamp. The root "/" has no last path component to use as a
// name, so SourceA, SourceB or, with a single volume, Volume takes its place.
void MainWindowTest::defaultSessionNames_data()
{
    QTest::addColumn<bool>("singleVolume");
    QTest::addColumn<QString>("folderA");
    QTest::addColumn<QString>("folderB");
    QTest::addColumn<QString>("prefix");
    QTest::newRow("two folders") << false << "/media/old/Alpha"
                                 << "/media/new/Beta"
                                 << "Scan_Alpha_vs_Beta_";
    QTest::newRow("two volume roots") << false << "/"
                                      << "/"
                                      << "Scan_SourceA_vs_SourceB_";
    QTest::newRow("Source B a root") << false << "/media/old/Alpha"
                                     << "/"
                                     << "Scan_Alpha_vs_SourceB_";
    QTest::newRow("one volume") << true << "/media/old/Alpha" << QString() << "Scan_Alpha_";
    QTest::newRow("one volume root") << true << "/" << QString() << "Scan_Volume_";
    // Chained arg() calls would fail here. With a pattern like "Scan_%1_vs_%2_", the first call
    // would insert "100%2 done", and the second would then replace that %2 along with the real
    // one.
    QTest::newRow("a name holding a placeholder is taken literally")
        << false << "/media/100%2 done"
        << "/media/%1"
        << "Scan_100%2 done_vs_%1_";
}

void MainWindowTest::defaultSessionNames()
{
    QFETCH(bool, singleVolume);
    QFETCH(QString, folderA);
    QFETCH(QString, folderB);
    QFETCH(QString, prefix);
    MainWindowHarness harness;
    qv::AnalyzerController *controller = harness.controller();
    controller->setMode(singleVolume ? qv::AnalysisMode::SingleVolume : qv::AnalysisMode::DualVolume);
    controller->setFolderA(folderA);
    controller->setFolderB(folderB);
    LoadedResults().loadInto(controller);

    uitest::SeenFileDialog seen;
    auto answer = uitest::answerFileDialog(seen, QString());
    harness.press(Qt::Key_S);
    QVERIFY(seen.shown);
    const QRegularExpression stamp(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}_\\d{2}-\\d{2}\\.qvsession$"));
    // The whole remainder after the prefix has to be a stamp with its extension. A longer folder
    // name that merely begins like the expected one therefore does not pass.
    QVERIFY2(seen.fileName.startsWith(prefix) && stamp.match(seen.fileName.mid(prefix.size())).hasMatch(),
             qPrintable(seen.fileName));
    // The stamp is the local time of the save, to the minute.
    const QDateTime stamped = QDateTime::fromString(seen.fileName.mid(prefix.size(), 16), QStringLiteral("yyyy-MM-dd_HH-mm"));
    // The stamp has no seconds, so it can lie up to 59 seconds back the moment it is made; the
    // rest of the 120 allows for a slow machine. secsTo() gives 0 for an unreadable time, which is
    // why the pattern is checked first.
    QVERIFY(qAbs(stamped.secsTo(QDateTime::currentDateTime())) < 120);
}

void MainWindowTest::openFailed_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");
    // The expected reason comes from Qt's own parser, given the same bytes, so the row holds
    // whatever wording the Qt in use has for this error.
    QJsonParseError parseError;
    QJsonDocument::fromJson("{ not json", &parseError);
    QTest::newRow("not JSON") << QByteArray("{ not json") << parseError.errorString();
    // Valid JSON, so the parser reports no error. It is the check for an object at the root that
    // has to reject it.
    QTest::newRow("not an object") << QByteArray("[1, 2, 3]") << QStringLiteral("Invalid JSON root object.");
}

void MainWindowTest::openFailed()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    FixtureTree tree;
    const QString path = tree.path(QStringLiteral("broken.qvsession"));
    QVERIFY(writeBytes(path, content));

    MainWindowHarness harness;
    qv::AnalyzerController *controller = harness.controller();
    // Results are loaded before the attempt, so that the checks at the end can tell a controller
    // left alone from one that was emptied or half filled by the broken file.
    const LoadedResults results;
    results.loadInto(controller);
    uitest::SeenFileDialog seen;
    const uitest::SeenMessage message = runFileFlow(harness, Qt::Key_O, Qt::ControlModifier, path, seen);
    QVERIFY(seen.shown);
    QVERIFY(message.shown);
    QCOMPARE(message.title, QStringLiteral("Open Failed"));
    QCOMPARE(message.text, QStringLiteral("Could not open session file:\n") + reason);
    QCOMPARE(message.icon, QMessageBox::Warning);
    QCOMPARE(message.buttonCount, 1);
    // The controller keeps what it had.
    QCOMPARE(controller->matches.size(), results.matches.size());
    QCOMPARE(controller->matches.first().id, results.matches.first().id);
    QCOMPARE(controller->phase, AnalysisPhase::Completed);
}

void MainWindowTest::exportReplacesThePreviousReport()
{
    FixtureTree tree;
    const QString path = tree.path(QStringLiteral("report.md"));
    // Much longer than the report to come. If the export wrote over the start of the file without
    // cutting it, the file would keep its 20000 bytes and the size check below would fail.
    QVERIFY(writeBytes(path, QByteArray(20000, 'x')));

    MainWindowHarness harness;
    qv::AnalyzerController *controller = harness.controller();
    controller->setFolderA(QStringLiteral("/vol/A"));
    controller->setFolderB(QStringLiteral("/vol/B"));
    LoadedResults().loadInto(controller);
    uitest::SeenFileDialog seen;
    const uitest::SeenMessage message =
        runFileFlow(harness, Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier, path, seen);
    QVERIFY(seen.shown);
    QCOMPARE(seen.title, QStringLiteral("Export Backup Analysis Report"));
    QCOMPARE(seen.fileName,
             QStringLiteral("QuorvelReport_%1.md").arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))));
    QCOMPARE(seen.filters, (QStringList{"Markdown (*.md)", "Text Files (*.txt)"}));

    // Success is silent, and the old, longer content is gone entirely.
    QVERIFY(!message.shown);
    // The report names the moment it was made; the rest is the controller's report.
    const auto undated = [](QByteArray text) {
        // MultilineOption lets ^ and $ match at line ends, so just the date line is replaced and
        // not the text after it. Being static, the expression is compiled once for all calls.
        static const QRegularExpression date(QStringLiteral("^- \\*\\*Date\\*\\*: .*$"),
                                             QRegularExpression::MultilineOption);
        return QString::fromUtf8(text).replace(date, QStringLiteral("- **Date**: (now)"));
    };
    const QByteArray report = controller->generateMarkdownReport().toUtf8();
    // Guards the setup: the report has to be shorter than the 20000 bytes written beforehand,
    // otherwise leftovers of the old file could go unnoticed.
    QVERIFY(report.size() > 100 && report.size() < 20000);
    const QByteArray written = fileBytes(path);
    QCOMPARE(written.size(), report.size());
    // Proves that the pattern found a date line. If the wording of that line changed, undated()
    // would replace nothing and the comparison below would depend on the clock.
    QVERIFY(undated(report).contains(QStringLiteral("- **Date**: (now)")));
    QCOMPARE(undated(written), undated(report));
}

void MainWindowTest::writeFailuresWarn_data()
{
    QTest::addColumn<bool>("save"); // else export the report
    QTest::addColumn<QString>("target"); // "full disk", a path in a fixture folder, or an absolute one
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("reason");
    // Asks the application's own function for the message, so the row checks that this text
    // reaches the user and not how it is worded.
    const QString device = qv::notRegularFileText(QStringLiteral("/dev/full"));
    // Two flows times three targets make six rows. Saving and exporting must report the same
    // reason for the same target and differ only in the title.
    for (bool save : {true, false}) {
        const char *flow = save ? "save" : "export";
        const QString title = save ? QStringLiteral("Save Failed") : QStringLiteral("Export Failed");
        QTest::addRow("%s onto /dev/full", flow) << save << "/dev/full" << title << device;
        // The fixture folder has no "gone" inside it, so the file cannot be created there and the
        // system's ENOENT text is expected.
        QTest::addRow("%s into a missing folder", flow) << save << "gone/result" << title << qt_error_string(ENOENT);
        QTest::addRow("%s onto a full disk", flow) << save << "full disk" << title << qt_error_string(ENOSPC);
    }
}

void MainWindowTest::writeFailuresWarn()
{
    QFETCH(bool, save);
    QFETCH(QString, target);
    QFETCH(QString, title);
    QFETCH(QString, reason);
    FixtureTree tree;
    SmallFileSystem disk;
    // A leading slash marks an absolute path, which is used unchanged; anything else is placed in
    // the fixture folder. "full disk" is at first treated as such a name too, and gets its real
    // path in the block below.
    QString path = target.startsWith(QLatin1Char('/')) ? target : tree.path(target);
    const QByteArray previous = "# the previous result\n";
    if (target == QLatin1String("full disk")) {
        // Leaves only this row out when the file system could not be mounted; the rows with other
        // targets still run.
        if (!disk.isMounted())
            QSKIP("mounting a tmpfs needs root");
        path = disk.path(QStringLiteral("result"));
        // The earlier result has to be written before the space is used up, since there would be
        // no room for it afterwards.
        QVERIFY(writeBytes(path, previous));
        QVERIFY(disk.leaveRoom(0));
    }

    MainWindowHarness harness;
    LoadedResults().loadInto(harness.controller());
    uitest::SeenFileDialog seen;
    const uitest::SeenMessage message =
        save ? runFileFlow(harness, Qt::Key_S, Qt::ControlModifier, path, seen)
             : runFileFlow(harness, Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier, path, seen);
    QVERIFY(seen.shown);
    QVERIFY(message.shown);
    QCOMPARE(message.title, title);
    QCOMPARE(message.text, reason);
    QCOMPARE(message.icon, QMessageBox::Warning);
    QCOMPARE(message.buttonCount, 1);
    // Plain text, so that characters such as < or & in a path or system message are shown as they
    // are and not read as markup.
    QCOMPARE(message.textFormat, Qt::PlainText);
    // What was there before is still there.
    if (target == QLatin1String("full disk"))
        QCOMPARE(fileBytes(path), previous);
}

void MainWindowTest::nothingToSaveOrExportOpensNoDialog()
{
    MainWindowHarness harness;
    // Matches without a summary: the dashboard shows, but there is nothing to save.
    LoadedResults().loadInto(harness.controller(), false);
    QCOMPARE(harness.page(), int(MainWindow::DashboardPage));
    // Watches for a modal window and closes it. Should a dialog open after all, the test then
    // fails at the last check and does not hang in the dialog's own event loop.
    uitest::ModalAnswer anyDialog([](QWidget *modal) {
        modal->close();
        return true;
    }, 500);
    harness.press(Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
    // Calls the two slots directly by name. Without a summary their actions are disabled, so the
    // shortcut above stops at the action; these calls get past that and show that the slots
    // themselves refuse as well.
    QMetaObject::invokeMethod(harness.window.get(), "saveSession");
    QMetaObject::invokeMethod(harness.window.get(), "exportMarkdownReport");
    // Keeps the event loop running for a while, so that a dialog opened with a delay would still
    // be met before the check.
    QTest::qWait(700);
    QVERIFY(!anyDialog.answered());
}

void MainWindowTest::paletteChangeAppliesTheStyleOnce()
{
    // The window is built before the counter is installed, so the style events of its construction
    // are not counted.
    MainWindowHarness harness;
    // Every styled widget hears of each installed style sheet once.
    uitest::EventCounter styleChanges(QEvent::StyleChange);
    // A filter on the application object sees the events of every widget in it, not just those of
    // the main window.
    qApp->installEventFilter(&styleChanges);

    // One installation by hand, with a sheet of other colours, for the count.
    const QString lightSheet = qApp->styleSheet();
    QCOMPARE(lightSheet, Theme::applicationStyleSheet());
    qApp->setStyleSheet(QString(lightSheet).replace(QStringLiteral("#ffffff"), QStringLiteral("#fefefe")));
    // The number of events depends on how many widgets exist, so it is measured and not written
    // down as a constant.
    const int perInstallation = styleChanges.count;
    QVERIFY(perInstallation > 0);
    // Puts the real sheet back, which raises the count again; hence the reset to zero before the
    // palette changes.
    qApp->setStyleSheet(lightSheet);

    styleChanges.count = 0;
    uitest::usePalette(true);
    QCoreApplication::processEvents();
    QCOMPARE(qApp->styleSheet(), Theme::applicationStyleSheet());
    QVERIFY(qApp->styleSheet().contains(QStringLiteral("#28282c")));
    // One installation's worth of events means that the sheet was set once. If one installation
    // gave 50 events, setting it twice would give 100.
    QCOMPARE(styleChanges.count, perInstallation);

    // The window may hear of one change twice, as an application palette
    // change and as a change of its own palette: the colours are the same.
    QEvent ownPaletteChange(QEvent::PaletteChange);
    QApplication::sendEvent(harness.window.get(), &ownPaletteChange);
    QEvent applicationPaletteChange(QEvent::ApplicationPaletteChange);
    QApplication::sendEvent(harness.window.get(), &applicationPaletteChange);
    QCoreApplication::processEvents();
    qApp->removeEventFilter(&styleChanges);
    // The count has not moved since the palette change. Both extra events found the sheet already
    // matching the palette, so it was not installed again.
    QCOMPARE(styleChanges.count, perInstallation);
}

// Supplies main() with a QApplication and runs the class. The generated moc code has to be
// included after it in this same file, because the Q_OBJECT class is defined here and not in a
// header.
QTEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
