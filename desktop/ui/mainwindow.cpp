/*
 * Builds the main window around one controller and keeps the two in step. Menu and toolbar actions
 * call the controller directly or go through a file, settings or message dialog first. The
 * controller answers with signals, which all lead to one method that reads its state afresh and
 * sets the enabled actions, the visible page and the status line. Actions, pages and labels must
 * therefore all exist before that method first runs, at the end of the constructor. Palette
 * changes take a separate path, which applies the application style again.
 */
#include "mainwindow.h"

#include "analyzercontroller.h"
#include "atomicfilewriter.h"
#include "folderselectorbar.h"
#include "pageparts.h"
#include "platform/platform.h"
#include "resultsdashboard.h"
#include "savedanalysissession.h"
#include "scanningoverlay.h"
#include "settingsdialog.h"
#include "shortcuts.h"
#include "stylesheettext.h"
#include "theme.h"
#include "warningbox.h"
#include "welcomewidget.h"
#include "windowservices.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSizePolicy>
#include <QStackedWidget>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace qv::ui {

namespace {

// Both values are fixed at build time: QT_VERSION_STR is the Qt version compiled against, not the
// one loaded at run time.
QString buildBanner()
{
    const QString language = __cplusplus >= 202002L ? QStringLiteral("C++20") : QStringLiteral("C++17");
    return QStringLiteral("(Qt %1, %2)").arg(QLatin1String(QT_VERSION_STR), language);
}

QString aboutText(const platform::HardwareCapabilities &profile)
{
    // The labels come from the system; escaped, a "<" in a processor name stays text.
    const QString heading = QStringLiteral("<h3>Quorvel 2.0 %1</h3>").arg(buildBanner().toHtmlEscaped());
    const QString description = QStringLiteral(
        "<p>A cross-platform tool for macOS, Windows and Linux that finds redundant and out-of-date "
        "copies of folder trees on backup drives.</p>");
    // All seven values go into one arg() call, which fills the places in a single pass, so a "%1"
    // inside a system label is not taken for a place. Chained arg() calls would lose that.
    const QString hardware =
        QStringLiteral("<p><b>Hardware Acceleration Profile:</b><br>OS: %1 (%2)<br>CPU: %3 logical threads "
                       "(%4 performance cores)<br>Crypto: %5<br>Filesystem: %6<br>UI Integration: %7</p>")
            .arg(profile.osLabel.toHtmlEscaped(), profile.cpuLabel.toHtmlEscaped(),
                 QString::number(profile.logicalThreads), QString::number(profile.performanceCores),
                 profile.cryptoBackend.toHtmlEscaped(), profile.filesystemBackend.toHtmlEscaped(),
                 profile.uiBackend.toHtmlEscaped());
    return heading + description + hardware;
}

} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
{
    // Made first: the menu actions, the selector bar and two of the pages are all handed this
    // pointer.
    controller = new AnalyzerController(this);
    controller->setObjectName(QStringLiteral("controller"));

    setWindowTitle(QStringLiteral("Quorvel"));
    setMinimumSize(960, 680);
    resize(1220, 800);

    // Needs the controller for its connections, and must come before syncState(), which uses the
    // actions created there.
    setupMenusAndToolbar();

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    selectorBar = new FolderSelectorBar(controller, central);
    layout->addWidget(selectorBar, 0);
    auto *divider = new QFrame(central);
    divider->setProperty("higDivider", true);
    layout->addWidget(divider, 0);
    pageStack = new QStackedWidget(central);
    pageStack->setObjectName(QStringLiteral("pageStack"));
    layout->addWidget(pageStack, 1);
    setCentralWidget(central);

    welcomePage = new WelcomeWidget(pageStack);
    scanningOverlay = new ScanningOverlay(controller, pageStack);
    dashboard = new ResultsDashboard(controller, pageStack);
    // syncState() shows pages by index, so the order of these four calls has to match WelcomePage,
    // ScanningPage, DashboardPage and FailurePage. A page added in between shifts those after it.
    pageStack->addWidget(welcomePage);
    pageStack->addWidget(scanningOverlay);
    pageStack->addWidget(dashboard);
    pageStack->addWidget(buildFailurePage());

    // The hardware line is only the first text; syncState() replaces it once the controller has a
    // summary.
    statusLabel = new QLabel(platform::detectCapabilities().summaryLine(), this);
    statusLabel->setObjectName(QStringLiteral("statusLabel"));
    statusLabel->setTextFormat(Qt::PlainText);
    statusLabel->setFont(Theme::captionFont());
    statusLabel->setStyleSheet(secondaryTextStyle());
    statusBar()->addPermanentWidget(statusLabel);

    // One slot serves all three signals, because it works everything out from the controller's
    // current state and does not care which signal came or in what order.
    connect(controller, &AnalyzerController::phaseChanged, this, &MainWindow::syncState);
    connect(controller, &AnalyzerController::inputsChanged, this, &MainWindow::syncState);
    connect(controller, &AnalyzerController::resultsChanged, this, &MainWindow::syncState);

    platform::polishMainWindow(this);
    // No signal has arrived yet, and new actions start out enabled, so this call sets the first
    // page and disables what cannot be used.
    syncState();
}

// Nothing is deleted by hand: the controller and the widgets belong to the window through their Qt
// parents.
MainWindow::~MainWindow() = default;

// Needs pageStack as the parent and leaves adding the page to the caller. The label made here
// stays empty until syncState() fills it for a failed analysis.
QWidget *MainWindow::buildFailurePage()
{
    auto *page = new QWidget(pageStack);
    page->setObjectName(QStringLiteral("failurePage"));
    auto *layout = new QVBoxLayout(page);
    layout->addStretch();

    addCentredHeading(layout, SymbolIcon::Warning, Theme::red(), 44, QStringLiteral("Analysis Failed"), 3, page);

    errorLabel = new QLabel(page);
    errorLabel->setObjectName(QStringLiteral("errorLabel"));
    // Plain text, so a "<" in the error message is shown as typed and not read as markup.
    errorLabel->setTextFormat(Qt::PlainText);
    errorLabel->setAlignment(Qt::AlignCenter);
    errorLabel->setWordWrap(true);
    errorLabel->setStyleSheet(secondaryTextStyle());
    layout->addWidget(errorLabel);

    auto *buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    auto *dismiss = new QPushButton(QStringLiteral("Dismiss"), page);
    dismiss->setFixedWidth(120);
    // The button only tells the controller; the page changes when syncState() next runs and finds
    // another phase.
    connect(dismiss, &QPushButton::clicked, controller, &AnalyzerController::dismissError);
    buttonRow->addWidget(dismiss);
    buttonRow->addStretch();
    layout->addLayout(buttonRow);
    layout->addStretch();
    return page;
}

// Actions kept in members are the ones syncState() switches on and off, or that the toolbar
// shares. Find, About and the view actions are local and stay enabled throughout.
void MainWindow::setupMenusAndToolbar()
{
    const auto icon = [](SymbolIcon symbol, const QColor &color) { return Theme::symbolIcon(symbol, color, 16); };
    // Returns the action it was given, so that creating, naming and storing fit in one expression.
    const auto named = [](QAction *action, const char *name) {
        action->setObjectName(QLatin1String(name));
        return action;
    };

    QMenu *fileMenu = menuBar()->addMenu(QStringLiteral("&File"));
    openAction = named(fileMenu->addAction(icon(SymbolIcon::Open, Theme::primaryText()),
                                           QStringLiteral("Open Saved Scan\u2026")),
                       "openAction");
    openAction->setShortcut(QKeySequence::Open);
    connect(openAction, &QAction::triggered, this, &MainWindow::openSavedSession);
    saveAction = named(fileMenu->addAction(icon(SymbolIcon::Save, Theme::primaryText()),
                                           QStringLiteral("Save Scan Results\u2026")),
                       "saveAction");
    saveAction->setShortcut(QKeySequence::Save);
    connect(saveAction, &QAction::triggered, this, &MainWindow::saveSession);
    fileMenu->addSeparator();
    exportAction = named(fileMenu->addAction(icon(SymbolIcon::Document, Theme::primaryText()),
                                             QStringLiteral("Export Markdown Report\u2026")),
                         "exportAction");
    exportAction->setShortcut(shortcuts::exportReport());
    connect(exportAction, &QAction::triggered, this, &MainWindow::exportMarkdownReport);
    fileMenu->addSeparator();
    settingsAction = named(fileMenu->addAction(icon(SymbolIcon::Settings, Theme::primaryText()),
                                               QStringLiteral("Settings\u2026")),
                           "settingsAction");
    settingsAction->setShortcuts(shortcuts::settings());
    // On macOS this role moves the entry to the application menu, where users expect it; elsewhere
    // it stays in File.
    settingsAction->setMenuRole(QAction::PreferencesRole);
    connect(settingsAction, &QAction::triggered, this, &MainWindow::openSettings);

    QMenu *analysisMenu = menuBar()->addMenu(QStringLiteral("&Analysis"));
    runAction = named(analysisMenu->addAction(icon(SymbolIcon::Play, Theme::accentColor()),
                                              QStringLiteral("Run Analyzer")),
                      "runAction");
    runAction->setShortcut(shortcuts::runAnalysis());
    connect(runAction, &QAction::triggered, controller, &AnalyzerController::startAnalysis);
    cancelAction = named(analysisMenu->addAction(icon(SymbolIcon::Stop, Theme::red()),
                                                 QStringLiteral("Cancel Analysis")),
                         "cancelAction");
    cancelAction->setShortcut(shortcuts::cancelAnalysis());
    connect(cancelAction, &QAction::triggered, controller, &AnalyzerController::cancelAnalysis);
    analysisMenu->addSeparator();
    QAction *findAction = named(analysisMenu->addAction(QStringLiteral("Find in Results\u2026")), "findAction");
    findAction->setShortcut(QKeySequence::Find);
    connect(findAction, &QAction::triggered, this, [this] { dashboard->focusSearch(); });

    QMenu *viewMenu = menuBar()->addMenu(QStringLiteral("&View"));
    const struct {
        const char *text;
        ViewLayoutMode layout;
    } views[] = {
        {"Dual Tree", ViewLayoutMode::DualTree},       {"Decision Studio", ViewLayoutMode::DecisionStudio},
        {"Linked Tree", ViewLayoutMode::LinkedTree},   {"Single Tree", ViewLayoutMode::SingleTree},
        {"Match List", ViewLayoutMode::MatchList},
    };
    for (const auto &view : views) {
        QAction *action = viewMenu->addAction(QLatin1String(view.text));
        // The shortcut number comes from the layout's enum value, not from its place in the table:
        // value 0 gets view 1, value 3 gets view 4. Reordering the table moves the menu entries
        // but keeps their shortcuts, while reordering the enum changes them.
        action->setShortcut(shortcuts::view(int(view.layout) + 1));
        // A copy for the lambda to hold by value, because the table is gone once this method
        // returns.
        const ViewLayoutMode layout = view.layout;
        connect(action, &QAction::triggered, controller, [this, layout] { controller->setLayoutMode(layout); });
    }

    QMenu *helpMenu = menuBar()->addMenu(QStringLiteral("&Help"));
    QAction *aboutAction = named(helpMenu->addAction(QStringLiteral("About Quorvel")), "aboutAction");
    aboutAction->setMenuRole(QAction::AboutRole);
    connect(aboutAction, &QAction::triggered, this, &MainWindow::showAbout);

    QToolBar *toolbar = addToolBar(QStringLiteral("Main Toolbar"));
    toolbar->setObjectName(QStringLiteral("mainToolbar"));
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toolbar->setIconSize(QSize(16, 16));
    // These are the same QAction objects as in the menu, so enabling or disabling one changes both
    // places.
    toolbar->addAction(openAction);
    toolbar->addAction(saveAction);
    toolbar->addAction(exportAction);
    // An empty widget that takes all spare width and so pushes Settings to the far end of the
    // toolbar.
    auto *spacer = new QWidget(toolbar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar->addWidget(spacer);
    toolbar->addAction(settingsAction);
}

// Safe to repeat at will, since it keeps no state of its own. The actions come first, then the
// page, then the status line.
void MainWindow::syncState()
{
    const bool running = controller->isRunning();
    const bool hasSummary = controller->summary.has_value();
    openAction->setEnabled(!running);
    // Saving and exporting need a finished result, and both stay off during a run even if an
    // earlier summary is still there.
    saveAction->setEnabled(hasSummary && !running);
    exportAction->setEnabled(hasSummary && !running);
    runAction->setEnabled(controller->canStartAnalysis());
    cancelAction->setEnabled(running);

    switch (controller->phase) {
    case AnalysisPhase::Idle:
        // Idle does not mean empty: matches the controller still holds are shown on the dashboard,
        // and only an empty list leads to the welcome page. Completed differs, as it shows the
        // dashboard even when nothing matched.
        pageStack->setCurrentIndex(controller->matches.isEmpty() ? WelcomePage : DashboardPage);
        break;
    case AnalysisPhase::ScanningSourceA:
    case AnalysisPhase::ScanningSourceB:
    case AnalysisPhase::ScanningBoth:
    case AnalysisPhase::Comparing:
        pageStack->setCurrentIndex(ScanningPage);
        break;
    case AnalysisPhase::Completed:
        pageStack->setCurrentIndex(DashboardPage);
        break;
    case AnalysisPhase::Failed:
        // Set before the page is shown, so that the text of an earlier failure does not appear
        // first.
        errorLabel->setText(controller->errorMessage);
        pageStack->setCurrentIndex(FailurePage);
        break;
    }

    // Without a summary the line keeps what it showed: the hardware profile at
    // start, the last run's figures while a new run goes on.
    if (hasSummary) {
        const AnalysisSummary &summary = *controller->summary;
        // A run of 12.34 seconds over 100 and 90 files reads "Completed in 12.3s", then "Scanned
        // 100 + 90 files". The fourth place is an empty string unless the scan was parallel.
        statusLabel->setText(
            QStringLiteral("Completed in %1 \u00b7 Scanned %2 + %3 files%4")
                .arg(QStringLiteral("%1s").arg(summary.durationSeconds, 0, 'f', 1),
                     QString::number(summary.filesScannedA), QString::number(summary.filesScannedB),
                     summary.usedParallelScan ? QStringLiteral(" \u00b7 Parallel Dual-Drive I/O") : QString()));
    }
}

void MainWindow::openSavedSession()
{
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Open Saved Scan Results"), QString(),
                                                      QStringLiteral("Quorvel Sessions (*.qvsession *.json);;"
                                                                     "All Files (*)"));
    // An empty path means the dialog was cancelled, which is not an error and gets no message.
    if (path.isEmpty())
        return;
    QString error;
    const std::optional<SavedAnalysisSession> session = SavedAnalysisSession::loadFromFile(path, &error);
    // The session is handed over only after it has loaded, so a failed load leaves the
    // controller's current results as they were.
    if (!session) {
        showWarning(this, QStringLiteral("Open Failed"), QStringLiteral("Could not open session file:\n%1").arg(error));
        return;
    }
    controller->restoreSession(*session);
}

void MainWindow::saveSession()
{
    // Guards the method itself, whatever the state of the menu action. Without a summary there is
    // no result to save.
    if (!controller->summary)
        return;
    // Hyphens stand in the time where a colon would be usual, since Windows does not allow colons
    // in file names.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm"));
    // fileName() is empty for a root such as "/" or a path ending in a slash, hence the fallback
    // words below. Comparing "/mnt/old" with "/" suggests a name that starts with
    // "Scan_old_vs_SourceB_".
    const QString nameA = QFileInfo(controller->folderA).fileName();
    const QString nameB = QFileInfo(controller->folderB).fileName();
    const QString fileName = controller->mode == AnalysisMode::SingleVolume
        ? QStringLiteral("Scan_%1_%2.qvsession").arg(nameA.isEmpty() ? QStringLiteral("Volume") : nameA, stamp)
        : QStringLiteral("Scan_%1_vs_%2_%3.qvsession")
              .arg(nameA.isEmpty() ? QStringLiteral("SourceA") : nameA,
                   nameB.isEmpty() ? QStringLiteral("SourceB") : nameB, stamp);

    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save Scan Results"), fileName,
                                                      QStringLiteral("Quorvel Session (*.qvsession);;JSON (*.json)"));
    if (path.isEmpty())
        return;
    QString error;
    // The snapshot is taken after the dialog closes, so it holds the controller's state at the
    // moment of writing, not when the menu entry was chosen.
    if (!controller->buildSessionSnapshot().saveToFile(path, &error))
        showWarning(this, QStringLiteral("Save Failed"), error);
}

void MainWindow::exportMarkdownReport()
{
    // Made before the dialog opens, so the file holds the results as they were when the export was
    // chosen. An empty report ends the export without asking for a file name.
    const QString report = controller->generateMarkdownReport();
    if (report.isEmpty())
        return;
    const QString fileName = QStringLiteral("QuorvelReport_%1.md")
                                 .arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Export Backup Analysis Report"), fileName,
                                                      QStringLiteral("Markdown (*.md);;Text Files (*.txt)"));
    if (path.isEmpty())
        return;
    QString error;
    // The file type picked in the dialog does not change the content: the same UTF-8 Markdown text
    // is written under either extension.
    if (!writeFileAtomically(path, report.toUtf8(), &error))
        showWarning(this, QStringLiteral("Export Failed"), error);
}

void MainWindow::openSettings()
{
    SettingsDialog dialog(controller->settings, this);
    // exec() blocks until the dialog closes. The controller is given new settings only on
    // acceptance; cancelling skips the call.
    if (dialog.exec() == QDialog::Accepted)
        controller->setSettings(dialog.settings());
}

void MainWindow::showAbout()
{
    // The capabilities are detected again each time the box opens. The text begins with a heading
    // tag, so the message box recognises it as rich text.
    QMessageBox::about(this, QStringLiteral("About Quorvel"), aboutText(platform::detectCapabilities()));
}

void MainWindow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange)
        reapplyTheme();
    // The base class gets every event, including the palette changes handled above.
    QMainWindow::changeEvent(event);
}

void MainWindow::reapplyTheme()
{
    // Applying the style can itself change the palette, which brings changeEvent() back here.
    // Without the flag the two could go on calling each other.
    if (reapplyingTheme)
        return;
    // Puts the flag back on every way out of the method, so a later palette change is handled
    // again.
    const QScopedValueRollback<bool> guard(reapplyingTheme, true);
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
        Theme::applyApplicationStyle(*app);
    // Repeats the step from the constructor, after the style so that it works on the new look.
    platform::polishMainWindow(this);
}

} // namespace qv::ui
