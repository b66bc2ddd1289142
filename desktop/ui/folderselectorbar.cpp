/*
 * Builds the bar's widgets once and then runs as a loop around the controller. A click, a drop or
 * a finished folder dialog calls a controller setter; the controller's inputsChanged and
 * phaseChanged signals come back into syncFromController, which rewrites the controls from the
 * controller's state. Signals of the mode and check controls are blocked during that rewrite, so
 * the loop does not feed itself.
 */
#include "folderselectorbar.h"

#include "analyzercontroller.h"
#include "folderdropcard.h"
#include "segmentbutton.h"
#include "theme.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace qv::ui {

namespace {

// Only marks and names the button; the caller adds it to the group and the row. The exclusive
// group and setChecked work on checkable buttons alone, and nothing in the bar turns that on, so
// SegmentButton has to.
QPushButton *makeModeSegment(const QString &text, SymbolIcon icon, const QString &name, QWidget *parent)
{
    auto *segment = new SegmentButton(Theme::symbolIcon(icon, Theme::primaryText(), 14), text, parent);
    segment->setObjectName(name);
    segment->setProperty("higSegment", true);
    return segment;
}

} // namespace

FolderSelectorBar::FolderSelectorBar(AnalyzerController *controller, QWidget *parent)
    : QWidget(parent), controller(controller)
{
    setObjectName(QStringLiteral("selectorBar"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 10, 16, 10);
    layout->setSpacing(10);

    auto *modeRow = new QHBoxLayout;
    modeRow->setSpacing(8);
    dualSegment = makeModeSegment(QStringLiteral("Compare Two Volumes"), SymbolIcon::Swap,
                                  QStringLiteral("dualModeSegment"), this);
    singleSegment = makeModeSegment(QStringLiteral("Analyze Single Volume"), SymbolIcon::Drive,
                                    QStringLiteral("singleModeSegment"), this);
    // The group only keeps one segment checked at a time and does no layout, so both buttons are
    // added to the row as well.
    modeGroup = new QButtonGroup(this);
    modeGroup->setExclusive(true);
    modeGroup->addButton(dualSegment);
    modeGroup->addButton(singleSegment);
    modeRow->addWidget(dualSegment);
    modeRow->addWidget(singleSegment);
    modeRow->addSpacing(12);
    intraVolumeCheck = new QCheckBox(QStringLiteral("Also detect internal duplicates within each drive"), this);
    intraVolumeCheck->setObjectName(QStringLiteral("intraVolumeCheck"));
    intraVolumeCheck->setToolTip(QStringLiteral(
        "In addition to comparing A vs B, scans for duplicate backup copies scattered inside A and inside B."));
    modeRow->addWidget(intraVolumeCheck);
    modeRow->addStretch();
    layout->addLayout(modeRow);

    auto *sourceRow = new QHBoxLayout;
    sourceRow->setSpacing(10);
    cardA = new FolderDropCard(QStringLiteral("SOURCE A"), Theme::purple(), this);
    cardA->setObjectName(QStringLiteral("cardA"));
    // Both cards have stretch 1 and share the spare width equally; in single mode, with card B
    // hidden, card A takes it all.
    sourceRow->addWidget(cardA, 1);
    swapButton = new QPushButton(this);
    swapButton->setObjectName(QStringLiteral("swapButton"));
    swapButton->setToolTip(QStringLiteral("Swap Source A and Source B"));
    swapButton->setIcon(Theme::symbolIcon(SymbolIcon::Swap, Theme::primaryText(), 16));
    swapButton->setFixedSize(34, 34);
    sourceRow->addWidget(swapButton);
    cardB = new FolderDropCard(QStringLiteral("SOURCE B"), Theme::blue(), this);
    cardB->setObjectName(QStringLiteral("cardB"));
    sourceRow->addWidget(cardB, 1);
    runButton = new QPushButton(Theme::symbolIcon(SymbolIcon::Play, Qt::white, 14),
                                QStringLiteral("Run Analyzer"), this);
    runButton->setObjectName(QStringLiteral("runButton"));
    runButton->setProperty("higPrimary", true);
    runButton->setMinimumHeight(40);
    runButton->setMinimumWidth(140);
    runButton->setCursor(Qt::PointingHandCursor);
    sourceRow->addWidget(runButton);
    layout->addLayout(sourceRow);

    // clicked comes from the user and not from setChecked, so a sync cannot set the mode. The
    // controller is also the context object, so the connection ends with it.
    connect(dualSegment, &QPushButton::clicked, controller,
            [controller] { controller->setMode(AnalysisMode::DualVolume); });
    connect(singleSegment, &QPushButton::clicked, controller,
            [controller] { controller->setMode(AnalysisMode::SingleVolume); });
    // Unlike clicked, toggled also fires on setChecked, so this connection depends on the signal
    // blocker in syncFromController.
    connect(intraVolumeCheck, &QCheckBox::toggled, controller,
            &AnalyzerController::setIncludeIntraVolumeDuplicates);
    // A browse request has no path yet and goes through the dialog in browseA; a drop brings its
    // path and goes straight to the controller.
    connect(cardA, &FolderDropCard::browseRequested, this, &FolderSelectorBar::browseA);
    connect(cardA, &FolderDropCard::pathDropped, controller, &AnalyzerController::setFolderA);
    connect(swapButton, &QPushButton::clicked, controller, &AnalyzerController::swapFolders);
    connect(cardB, &FolderDropCard::browseRequested, this, &FolderSelectorBar::browseB);
    connect(cardB, &FolderDropCard::pathDropped, controller, &AnalyzerController::setFolderB);
    connect(runButton, &QPushButton::clicked, controller, &AnalyzerController::startAnalysis);
    connect(controller, &AnalyzerController::inputsChanged, this, &FolderSelectorBar::syncFromController);
    connect(controller, &AnalyzerController::phaseChanged, this, &FolderSelectorBar::syncFromController);

    // The first fill comes from here and not from a signal. It must stay last, since the sync
    // touches every widget made above.
    syncFromController();
}

// Safe to call at any time after construction: it sets everything outright from the controller and
// depends on no earlier call.
void FolderSelectorBar::syncFromController()
{
    const bool single = controller->mode == AnalysisMode::SingleVolume;
    const bool running = controller->isRunning();

    {
        // Copying the controller's state must not send it back.
        const QSignalBlocker blockDual(dualSegment);
        const QSignalBlocker blockSingle(singleSegment);
        const QSignalBlocker blockCheck(intraVolumeCheck);
        // Whichever of these two calls passes true also unchecks the other segment through the
        // exclusive group, so the pair ends right whatever was checked before.
        dualSegment->setChecked(!single);
        singleSegment->setChecked(single);
        intraVolumeCheck->setChecked(controller->includeIntraVolumeDuplicates);
    }
    // During a run the inputs are locked, so that what the bar shows stays what the run was
    // started with.
    dualSegment->setEnabled(!running);
    singleSegment->setEnabled(!running);
    intraVolumeCheck->setVisible(!single);
    intraVolumeCheck->setEnabled(!running);

    // Card A doubles as the only card in single mode, so its title follows the mode, while card B
    // keeps the title it was built with.
    cardA->setTitle(single ? QStringLiteral("VOLUME / FOLDER") : QStringLiteral("SOURCE A"));
    cardA->setPath(controller->folderA);
    cardA->setEnabledForSelection(!running);

    swapButton->setVisible(!single);
    swapButton->setEnabled(!running);

    // Card B keeps its folder while hidden and shows it again in dual mode.
    cardB->setVisible(!single);
    cardB->setPath(controller->folderB);
    cardB->setEnabledForSelection(!running);

    // Whether a run can start is the controller's decision, while the label depends on the running
    // state alone; a button reading "Run Analyzer" may therefore be disabled.
    runButton->setEnabled(controller->canStartAnalysis());
    runButton->setText(running ? QStringLiteral("Analyzing…") : QStringLiteral("Run Analyzer"));
}

void FolderSelectorBar::browseA()
{
    const QString title = controller->mode == AnalysisMode::SingleVolume
                              ? QStringLiteral("Select Volume or Backup Folder")
                              : QStringLiteral("Select Source A (Reference Folder or Volume)");
    const QString folder =
        QFileDialog::getExistingDirectory(this, title, controller->folderA, QFileDialog::ShowDirsOnly);
    // A cancelled dialog returns an empty string, which must not wipe the folder already chosen.
    if (!folder.isEmpty())
        controller->setFolderA(folder);
}

// Needs no title per mode as browseA does, because card B is hidden in single mode.
void FolderSelectorBar::browseB()
{
    const QString folder = QFileDialog::getExistingDirectory(
        this, QStringLiteral("Select Source B (Comparison Folder or Volume)"), controller->folderB,
        QFileDialog::ShowDirsOnly);
    if (!folder.isEmpty())
        controller->setFolderB(folder);
}

} // namespace qv::ui
