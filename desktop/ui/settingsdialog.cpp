/*
 * Builds the settings form and converts between AnalyzerSettings and its controls.
 * loadFromSettings() fills the controls and settings() reads them back into a new record, so the
 * edited values live in the controls alone. The constructor has to create every control before it
 * loads, since loading writes to all of them. A value that a control cannot represent is replaced
 * by one that it can, so a record may come back changed even if the user touched nothing.
 */
#include "settingsdialog.h"

#include "platform/platform.h"
#include "stylesheettext.h"
#include "theme.h"
#include "uitext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace qv::ui {

namespace {

// One entry of the minimum size box: the text shown and the byte count stored with it. The text
// passes through QLatin1String, so it must stay within Latin-1.
struct SizeChoice {
    const char *text;
    qint64 bytes;
};

// Units are multiples of 1024, so 100 KB is 102400. The order is that of the box, and
// fallbackSizeChoice is an index into it: an entry put in before "1 KB" would shift the fallback.
constexpr SizeChoice sizeChoices[] = {
    {"Any size", 0}, {"1 KB", 1024}, {"100 KB", 102400}, {"1 MB", 1048576}, {"10 MB", 10485760},
};
// Shown for a minimum size that none of the choices names.
constexpr int fallbackSizeChoice = 1;

} // namespace

// The record is only read during construction; no reference to it is kept.
SettingsDialog::SettingsDialog(const AnalyzerSettings &settings, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Analysis Settings"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 18);
    layout->setSpacing(14);

    auto *heading = new QLabel(QStringLiteral("Analysis Settings"), this);
    heading->setFont(Theme::titleFont(3));
    layout->addWidget(heading);

    auto *thresholds = new QGroupBox(QStringLiteral("Thresholds"), this);
    auto *form = new QFormLayout(thresholds);
    form->setSpacing(10);
    minFilesSpin = new QSpinBox(thresholds);
    minFilesSpin->setObjectName(QStringLiteral("minFilesSpin"));
    minFilesSpin->setRange(1, 50);
    minFilesSpin->setSuffix(QStringLiteral(" files"));
    form->addRow(QStringLiteral("Minimum Files per Folder:"), minFilesSpin);
    minSizeCombo = new QComboBox(thresholds);
    minSizeCombo->setObjectName(QStringLiteral("minSizeCombo"));
    // The byte count travels as item data, so loading can compare numbers and settings() need not
    // parse the text.
    for (const SizeChoice &choice : sizeChoices)
        minSizeCombo->addItem(QLatin1String(choice.text), QVariant::fromValue<qint64>(choice.bytes));
    form->addRow(QStringLiteral("Minimum Folder Size:"), minSizeCombo);
    auto *similarityRow = new QHBoxLayout;
    similaritySlider = new QSlider(Qt::Horizontal, thresholds);
    similaritySlider->setObjectName(QStringLiteral("similaritySlider"));
    // The slider holds whole percents, 20 to 95 for thresholds of 0.20 to 0.95. The single step of
    // 5 applies to the arrow keys; dragging can still stop at a value such as 53.
    similaritySlider->setRange(20, 95);
    similaritySlider->setSingleStep(5);
    similarityRow->addWidget(similaritySlider, 1);
    similarityValueLabel = new QLabel(thresholds);
    similarityValueLabel->setObjectName(QStringLiteral("similarityValueLabel"));
    similarityValueLabel->setFont(Theme::monospaceDigitsFont(0));
    similarityValueLabel->setFixedWidth(42);
    similarityValueLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    similarityRow->addWidget(similarityValueLabel);
    form->addRow(QStringLiteral("Similarity Threshold:"), similarityRow);
    connect(similaritySlider, &QSlider::valueChanged, this, &SettingsDialog::showSimilarity);
    layout->addWidget(thresholds);

    // A plain ampersand in a group box title or check box text marks a keyboard mnemonic and is
    // not drawn, so these texts are converted first.
    auto *filters = new QGroupBox(literalAmpersands(QStringLiteral("Filters & Hardware Optimization")), this);
    auto *filterLayout = new QVBoxLayout(filters);
    filterLayout->setSpacing(8);
    ignoreHiddenCheck = new QCheckBox(
        literalAmpersands(QStringLiteral("Ignore Hidden & OS System Files (.DS_Store, ._*, Thumbs.db, .Trashes)")),
        filters);
    ignoreHiddenCheck->setObjectName(QStringLiteral("ignoreHiddenCheck"));
    sampleHashingCheck =
        new QCheckBox(QStringLiteral("Enable Head/Tail Sample SHA-256 Verification during partial comparisons"), filters);
    sampleHashingCheck->setObjectName(QStringLiteral("sampleHashingCheck"));
    sampleHashingCheck->setToolTip(QStringLiteral("Detects files that have the same byte size but different content."));
    parallelScanCheck = new QCheckBox(
        QStringLiteral("Scan distinct physical drives simultaneously (auto-sequential on same drive)"), filters);
    parallelScanCheck->setObjectName(QStringLiteral("parallelScanCheck"));
    parallelScanCheck->setToolTip(QStringLiteral("Uses OS volume IDs to scan two external drives in parallel while "
                                                 "avoiding HDD head thrashing on a single drive."));
    filterLayout->addWidget(ignoreHiddenCheck);
    filterLayout->addWidget(sampleHashingCheck);
    filterLayout->addWidget(parallelScanCheck);
    layout->addWidget(filters);

    // Read once while the dialog is built; the profile text is not refreshed afterwards.
    const platform::HardwareCapabilities profile = platform::detectCapabilities();
    auto *card = new QFrame(this);
    card->setProperty("higCard", true);
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(12, 10, 12, 10);
    cardLayout->setSpacing(3);
    auto *cardTitle = new QLabel(QStringLiteral("Active Platform Hardware Profile"), card);
    cardTitle->setFont(Theme::subheadlineFont());
    cardLayout->addWidget(cardTitle);
    // All six values go into one arg() call, so a percent sign followed by a digit in a detected
    // name is not taken for a marker.
    auto *profileLabel = new QLabel(
        QStringLiteral("OS: %1  \u00b7  CPU: %2 (%3 threads)\nCrypto: %4\nFilesystem: %5\nUI: %6")
            .arg(profile.osLabel, profile.cpuLabel, QString::number(profile.logicalThreads), profile.cryptoBackend,
                 profile.filesystemBackend, profile.uiBackend),
        card);
    profileLabel->setObjectName(QStringLiteral("profileLabel"));
    profileLabel->setTextFormat(Qt::PlainText);
    profileLabel->setWordWrap(true);
    profileLabel->setFont(Theme::captionFont());
    profileLabel->setStyleSheet(secondaryTextStyle());
    cardLayout->addWidget(profileLabel);
    layout->addWidget(card);

    auto *buttons = new QHBoxLayout;
    auto *resetButton = new QPushButton(QStringLiteral("Reset to Defaults"), this);
    resetButton->setObjectName(QStringLiteral("resetButton"));
    connect(resetButton, &QPushButton::clicked, this, &SettingsDialog::resetDefaults);
    buttons->addWidget(resetButton);
    buttons->addStretch();
    auto *cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancelButton);
    auto *doneButton = new QPushButton(QStringLiteral("Done"), this);
    doneButton->setObjectName(QStringLiteral("doneButton"));
    doneButton->setProperty("higPrimary", true);
    // Return presses Done, unless another push button has the focus: buttons in a dialog are
    // auto-default and take over the key while focused.
    doneButton->setDefault(true);
    connect(doneButton, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(doneButton);
    layout->addLayout(buttons);

    // 480 wide, or as wide as the longest check box text needs in the
    // system's font, which the dialog would otherwise cut off. At that width
    // the hardware profile may wrap onto more lines than the dialog's natural
    // height, measured at a greater width, leaves room for.
    const int width = std::max(480, minimumSizeHint().width());
    setFixedWidth(width);
    // Measured after the last row was added and the profile text set; a row added further down
    // would not be counted. It is only a lower limit, so the dialog can still be made taller.
    setMinimumHeight(layout->totalHeightForWidth(width));
    loadFromSettings(settings);
}

// The controls are children of the dialog or of its group boxes, and Qt deletes them with it.
SettingsDialog::~SettingsDialog() = default;

// Overwrites every control, so edits made since the last load are lost.
void SettingsDialog::loadFromSettings(const AnalyzerSettings &settings)
{
    // The spin box clamps to its range: 0 shows as 1 and 200 as 50.
    minFilesSpin->setValue(settings.minFilesThreshold);

    // Only an exact byte count selects an entry. 1048576 picks "1 MB"; 2048 matches nothing and
    // shows "1 KB", which settings() then returns as 1024.
    int sizeIndex = fallbackSizeChoice;
    for (int index = 0; index < minSizeCombo->count(); ++index) {
        if (minSizeCombo->itemData(index).toLongLong() == settings.minSizeBytesThreshold) {
            sizeIndex = index;
            break;
        }
    }
    minSizeCombo->setCurrentIndex(sizeIndex);

    // std::lround takes halves away from zero: 0.525 shows as 53. Clamped
    // first, so that no value is too large for it; a value that is not a
    // number shows the lowest threshold.
    const double scaled = settings.similarityThreshold * 100.0;
    // A threshold of 0.1 scales to 10 and is raised to 20; 2.0 scales to 200 and is lowered to 95.
    // The test for a non-number has to come first, because every comparison with it is false and
    // std::clamp would hand it on to std::lround.
    const double percent = std::isnan(scaled) ? similaritySlider->minimum()
                                              : std::clamp(scaled, double(similaritySlider->minimum()),
                                                           double(similaritySlider->maximum()));
    similaritySlider->setValue(int(std::lround(percent)));
    // The slider signals only a change of value. It already stands at 20 when the dialog is built,
    // so loading 0.20 sends no signal and the label would stay empty without this call.
    showSimilarity(similaritySlider->value());

    ignoreHiddenCheck->setChecked(settings.ignoreHiddenAndSystemFiles);
    sampleHashingCheck->setChecked(settings.enableSampleHashing);
    parallelScanCheck->setChecked(settings.parallelDistinctVolumes);
}

// Starts from a default record and overwrites six fields. A setting without a control here would
// come back with its default, not with the value the dialog was opened with.
AnalyzerSettings SettingsDialog::settings() const
{
    AnalyzerSettings shown;
    shown.minFilesThreshold = minFilesSpin->value();
    shown.minSizeBytesThreshold = minSizeCombo->currentData().toLongLong();
    // Dividing by 100.0 rather than 100 keeps the fraction. A loaded 0.525, shown as 53, comes
    // back as 0.53.
    shown.similarityThreshold = similaritySlider->value() / 100.0;
    shown.ignoreHiddenAndSystemFiles = ignoreHiddenCheck->isChecked();
    shown.enableSampleHashing = sampleHashingCheck->isChecked();
    shown.parallelDistinctVolumes = parallelScanCheck->isChecked();
    return shown;
}

// Takes the same path as opening the dialog with a default record, so defaults are held to the
// controls' limits too.
void SettingsDialog::resetDefaults()
{
    loadFromSettings(AnalyzerSettings());
}

void SettingsDialog::showSimilarity(int percent)
{
    // Only %1 is a marker; the last percent sign has no digit after it and is kept, so 53 gives
    // "53%".
    similarityValueLabel->setText(QStringLiteral("%1%").arg(percent));
}

} // namespace qv::ui
