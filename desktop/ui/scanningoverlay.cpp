/*
 * Builds the progress card shown during an analysis and keeps its four labels in step with the
 * controller. Each phaseChanged or progressUpdated signal runs refresh(), which has textsFor()
 * turn the controller's phase, progress records and status message into one set of texts and
 * copies them into the labels. Nothing is read from the controller during construction, so the
 * placeholder texts stand until the first such signal in a running phase. Cancel goes straight to
 * the controller and changes nothing on the card itself.
 */
#include "scanningoverlay.h"

#include "analyzercontroller.h"
#include "pageparts.h"
#include "platform/platform.h"
#include "stylesheettext.h"
#include "theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <optional>

namespace qv::ui {

namespace {

// One complete set of label texts, so that refresh() replaces all four together and no label keeps
// a text of an earlier phase.
struct OverlayTexts {
    QString title;
    QString badge;
    QString detail;
    QString stats;
};

// While no item has been reported, the status message fills the detail line in its place.
QString currentOrStatus(const ScanProgress &progress, const QString &status)
{
    return progress.currentItem.isEmpty() ? status : progress.currentItem;
}

// The multi-argument arg() replaces all markers in one pass. 1200 files in 30 folders give "1200
// files · 30 folders · " and the formatted size.
QString sideStats(const ScanProgress &progress)
{
    return QStringLiteral("%1 files · %2 folders · %3")
        .arg(QString::number(progress.filesScanned), QString::number(progress.foldersScanned),
             platform::formatFileSize(progress.bytesScanned));
}

// The texts of a running phase; empty for the phases in which the page is not shown.
std::optional<OverlayTexts> textsFor(const AnalyzerController &controller)
{
    const ScanProgress &a = controller.progressA;
    const ScanProgress &b = controller.progressB;
    switch (controller.phase) {
    case AnalysisPhase::ScanningSourceA:
        // The mode changes only the title here; a single volume is scanned as side A, so its
        // counts come from progressA too.
        return OverlayTexts{controller.mode == AnalysisMode::SingleVolume ? QStringLiteral("Scanning Volume...")
                                                                           : QStringLiteral("Scanning Source A..."),
                            QStringLiteral("Bulk Metadata I/O"), currentOrStatus(a, controller.statusMessage),
                            sideStats(a)};
    case AnalysisPhase::ScanningSourceB:
        return OverlayTexts{QStringLiteral("Scanning Source B..."), QStringLiteral("Bulk Metadata I/O"),
                            currentOrStatus(b, controller.statusMessage), sideStats(b)};
    // Folder names may themselves hold "%2". One arg() call with both names leaves such text
    // alone, where chained calls would put B's item into A's name. There is no fallback to the
    // status message: a side without a current item stays blank after its letter.
    case AnalysisPhase::ScanningBoth:
        return OverlayTexts{QStringLiteral("Scanning Source A & B in Parallel..."),
                            QStringLiteral("Parallel Dual-Drive I/O"),
                            QStringLiteral("A: %1  |  B: %2").arg(a.currentItem, b.currentItem),
                            QStringLiteral("A: %1 files (%2)  ·  B: %3 files (%4)")
                                .arg(QString::number(a.filesScanned), platform::formatFileSize(a.bytesScanned),
                                     QString::number(b.filesScanned), platform::formatFileSize(b.bytesScanned))};
    // Nothing is counted in this phase's texts; the moving part is the status message, and the
    // last line is fixed.
    case AnalysisPhase::Comparing:
        return OverlayTexts{QStringLiteral("Comparing Folder Trees..."), QStringLiteral("Fingerprinting & Diff"),
                            controller.statusMessage,
                            QStringLiteral("Running subsumption pruning & superset analysis...")};
    // Named one by one instead of under a default label, so a compiler with switch warnings on can
    // point out a phase that was added without texts.
    case AnalysisPhase::Idle:
    case AnalysisPhase::Completed:
    case AnalysisPhase::Failed:
        break;
    }
    return std::nullopt;
}

} // namespace

// The widgets made here belong to their Qt parents, but the controller is only borrowed. refresh()
// dereferences it unchecked, so it must not be null and must outlive any call of refresh().
ScanningOverlay::ScanningOverlay(AnalyzerController *controller, QWidget *parent)
    : QWidget(parent), controller(controller)
{
    setObjectName(QStringLiteral("scanningOverlay"));
    auto *layout = new QVBoxLayout(this);
    layout->addStretch(1);
    auto *centring = new QHBoxLayout;
    centring->addStretch();
    auto *card = new QFrame(this);
    card->setObjectName(QStringLiteral("scanningCard"));
    card->setProperty("higCard", true);
    card->setFixedWidth(480);
    centring->addWidget(card);
    centring->addStretch();
    layout->addLayout(centring);
    layout->addStretch(1);

    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(24, 22, 24, 22);
    cardLayout->setSpacing(12);

    auto *header = new QHBoxLayout;
    header->addWidget(makeIconLabel(SymbolIcon::Drive, Theme::accentColor(), 26, card));
    titleLabel = new QLabel(QStringLiteral("Analyzing Backups..."), card);
    titleLabel->setObjectName(QStringLiteral("titleLabel"));
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setFont(Theme::titleFont(3));
    // The card's width is fixed; the parallel scan's title needs two lines beside its badge.
    titleLabel->setWordWrap(true);
    header->addWidget(titleLabel, 1);
    badgeLabel = new QLabel(QStringLiteral("Metadata Crawl"), card);
    badgeLabel->setObjectName(QStringLiteral("badgeLabel"));
    badgeLabel->setTextFormat(Qt::PlainText);
    badgeLabel->setFont(Theme::captionFont());
    badgeLabel->setStyleSheet(Theme::badgeStyleSheet(readableAccent(), false));
    header->addWidget(badgeLabel);
    cardLayout->addLayout(header);

    progressBar = new QProgressBar(card);
    // A range from 0 to 0 puts the bar into Qt's busy state, which needs no value, so refresh()
    // has nothing to set on it.
    progressBar->setRange(0, 0);
    progressBar->setTextVisible(false);
    progressBar->setFixedHeight(6);
    cardLayout->addWidget(progressBar);

    // Folder paths are text, never markup; a long one is clipped rather than wrapped.
    detailLabel = new QLabel(QStringLiteral("Initializing..."), card);
    detailLabel->setObjectName(QStringLiteral("detailLabel"));
    detailLabel->setTextFormat(Qt::PlainText);
    detailLabel->setFont(Theme::captionFont());
    detailLabel->setStyleSheet(secondaryTextStyle());
    detailLabel->setWordWrap(false);
    // Ignoring the width hint makes the label take whatever width the card gives it; an unwrapped
    // long path would otherwise ask for more than the fixed card has.
    detailLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    cardLayout->addWidget(detailLabel);

    statsLabel = new QLabel(card);
    statsLabel->setObjectName(QStringLiteral("statsLabel"));
    statsLabel->setTextFormat(Qt::PlainText);
    statsLabel->setFont(Theme::monospaceDigitsFont(-1));
    cardLayout->addWidget(statsLabel);

    auto *buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    cancelButton = new QPushButton(Theme::symbolIcon(SymbolIcon::Stop, Theme::red(), 14), QStringLiteral("Cancel"),
                                   card);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    buttonRow->addWidget(cancelButton);
    cardLayout->addLayout(buttonRow);

    // Phase changes swap title and badge, progress updates move the counts within a phase.
    // refresh() rereads everything from the controller, so the order in which the two signals
    // arrive does not matter.
    connect(controller, &AnalyzerController::phaseChanged, this, &ScanningOverlay::refresh);
    connect(controller, &AnalyzerController::progressUpdated, this, &ScanningOverlay::refresh);
    connect(cancelButton, &QPushButton::clicked, controller, &AnalyzerController::cancelAnalysis);
}

void ScanningOverlay::refresh()
{
    const std::optional<OverlayTexts> texts = textsFor(*controller);
    // Outside the running phases the last texts stay in place instead of being blanked.
    if (!texts)
        return;
    titleLabel->setText(texts->title);
    badgeLabel->setText(texts->badge);
    detailLabel->setText(texts->detail);
    statsLabel->setText(texts->stats);
}

} // namespace qv::ui
