#pragma once

// The modal editor of the analysis settings the next run will use, with the
// machine's hardware profile beside them. It edits its own copy: the caller
// applies settings() only when the dialog was accepted ("Done").

#include "analysisrecords.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QSlider;
class QSpinBox;

namespace qv::ui {

class SettingsDialog : public QDialog {
    Q_OBJECT

public:
    SettingsDialog(const AnalyzerSettings &settings, QWidget *parent = nullptr);
    ~SettingsDialog() override;

    // The values shown; what the controls could not show is what they showed instead.
    AnalyzerSettings settings() const;
    void loadFromSettings(const AnalyzerSettings &settings);

public slots:
    // Shows the default settings; nothing is applied until the dialog is accepted.
    void resetDefaults();

private:
    void showSimilarity(int percent);

    QSpinBox *minFilesSpin = nullptr;
    QComboBox *minSizeCombo = nullptr;
    QSlider *similaritySlider = nullptr;
    QLabel *similarityValueLabel = nullptr;
    QCheckBox *ignoreHiddenCheck = nullptr;
    QCheckBox *sampleHashingCheck = nullptr;
    QCheckBox *parallelScanCheck = nullptr;
};

} // namespace qv::ui
