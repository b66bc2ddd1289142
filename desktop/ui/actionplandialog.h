#pragma once

// The last look at the staged decisions before anything happens on disk: a
// summary of what they do, the script they make in either flavour, and the
// ways to copy or export that script or to drop every decision. The program
// never runs the script itself.

#include "analysisrecords.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QPlainTextEdit;

namespace qv {
class AnalyzerController;
}

namespace qv::ui {

class ActionPlanDialog : public QDialog {
    Q_OBJECT

public:
    ActionPlanDialog(AnalyzerController *controller, QWidget *parent = nullptr);

public slots:
    // Shows the controller's script for the chosen format.
    void refreshScript();
    void copyScript();
    // Saves the script on display to a file the user picks; a failure is
    // shown as "Export Failed" and leaves a file that was there untouched.
    void exportScript();

private:
    ScriptFormat chosenFormat() const;

    AnalyzerController *m_controller;
    QComboBox *m_formatBox;
    QLabel *m_summaryLabel;
    QPlainTextEdit *m_preview;
};

} // namespace qv::ui
