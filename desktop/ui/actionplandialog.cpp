/*
 * Puts the controller's generated script into a read-only preview and makes that preview the
 * source for the rest: copying and exporting take its text instead of asking the controller again.
 * Choosing a format regenerates the preview, which keeps the text and the chosen format in step.
 * The summary above it is worked out once, while the dialog is built. Clearing the staged actions
 * goes through the controller and closes the dialog.
 */
#include "actionplandialog.h"

#include "analyzercontroller.h"
#include "atomicfilewriter.h"
#include "platform/platform.h"
#include "reportgenerator.h"
#include "stylesheettext.h"
#include "theme.h"
#include "warningbox.h"

#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv::ui {

ActionPlanDialog::ActionPlanDialog(AnalyzerController *controller, QWidget *parent)
    : QDialog(parent), m_controller(controller)
{
    setWindowTitle(QStringLiteral("Staged Action Plan"));
    resize(720, 520);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 18);
    layout->setSpacing(12);

    auto *header = new QHBoxLayout;
    auto *title = new QLabel(QStringLiteral("Review & Export Action Plan"), this);
    title->setFont(Theme::titleFont(3));
    header->addWidget(title, 1);
    header->addWidget(new QLabel(QStringLiteral("Script Format:"), this));
    m_formatBox = new QComboBox(this);
    m_formatBox->addItem(QStringLiteral("Bash + rsync (macOS / Linux)"), int(ScriptFormat::BashRsync));
    m_formatBox->addItem(QStringLiteral("PowerShell + robocopy (Windows)"), int(ScriptFormat::PowerShellRobocopy));
    header->addWidget(m_formatBox);
    layout->addLayout(header);

    // A snapshot: unlike the preview, this label is not updated later. The counts become strings
    // first so that a single arg() call can fill all three places.
    const StagedSummary staged = m_controller->stagedSummary();
    m_summaryLabel = new QLabel(QStringLiteral("%1 sync operation(s) · %2 deletion(s) · Estimated space reclaimed: %3\n"
                                               "Nothing on disk has been modified yet. Review the script carefully "
                                               "before running.")
                                    .arg(QString::number(staged.syncs), QString::number(staged.deletions),
                                         platform::formatFileSize(staged.reclaimableBytes)),
                                this);
    m_summaryLabel->setFont(Theme::captionFont());
    m_summaryLabel->setStyleSheet(secondaryTextStyle());
    layout->addWidget(m_summaryLabel);

    m_preview = new QPlainTextEdit(this);
    m_preview->setReadOnly(true);
    m_preview->setFont(Theme::monospaceDigitsFont(-1));
    // A script line that wrapped would read as two commands.
    m_preview->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(m_preview, 1);

    auto *buttons = new QHBoxLayout;
    auto *clearButton = new QPushButton(QStringLiteral("Clear All Staged"), this);
    buttons->addWidget(clearButton);
    buttons->addStretch();
    auto *copyButton = new QPushButton(Theme::symbolIcon(SymbolIcon::Copy, Theme::primaryText(), 14),
                                       QStringLiteral("Copy Script"), this);
    buttons->addWidget(copyButton);
    auto *exportButton = new QPushButton(Theme::symbolIcon(SymbolIcon::Save, Qt::white, 14),
                                         QStringLiteral("Export Script…"), this);
    exportButton->setProperty("higPrimary", true);
    buttons->addWidget(exportButton);
    auto *doneButton = new QPushButton(QStringLiteral("Done"), this);
    // When no default is named, QDialog picks its first auto-default push button, which here would
    // let Enter press Clear All Staged.
    doneButton->setDefault(true);
    buttons->addWidget(doneButton);
    layout->addLayout(buttons);

    connect(clearButton, &QPushButton::clicked, this, [this] {
        // The summary would go on showing the old counts after a reset, so the dialog closes as
        // soon as the actions are dropped.
        m_controller->resetPlannedActions();
        accept();
    });
    connect(copyButton, &QPushButton::clicked, this, &ActionPlanDialog::copyScript);
    connect(exportButton, &QPushButton::clicked, this, &ActionPlanDialog::exportScript);
    connect(doneButton, &QPushButton::clicked, this, &QDialog::accept);

    // The index is set before the signal is connected, so filling the preview rests on the direct
    // refreshScript() call below; without it the preview would stay empty until the user changed
    // the format.
    m_formatBox->setCurrentIndex(0);
    connect(m_formatBox, &QComboBox::currentIndexChanged, this, &ActionPlanDialog::refreshScript);
    refreshScript();
}

ScriptFormat ActionPlanDialog::chosenFormat() const
{
    // The format is read from the item's data and not from its position, so the entries can be
    // reordered freely. A value other than the PowerShell one counts as Bash.
    return m_formatBox->currentData().toInt() == int(ScriptFormat::PowerShellRobocopy) ? ScriptFormat::PowerShellRobocopy
                                                                                       : ScriptFormat::BashRsync;
}

void ActionPlanDialog::refreshScript()
{
    m_preview->setPlainText(m_controller->generateStagedScript(chosenFormat()));
}

void ActionPlanDialog::copyScript()
{
    QGuiApplication::clipboard()->setText(m_preview->toPlainText());
}

void ActionPlanDialog::exportScript()
{
    // Read once, so that the suggested name, the file filter, the encoded bytes and the
    // permissions all follow the same format.
    const ScriptFormat format = chosenFormat();
    const bool bash = format == ScriptFormat::BashRsync;
    const QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("Export Staged Actions Script"),
        bash ? QStringLiteral("apply_backup_actions.sh") : QStringLiteral("apply_backup_actions.ps1"),
        bash ? QStringLiteral("Shell Script (*.sh)") : QStringLiteral("PowerShell Script (*.ps1)"));
    // A cancelled file dialog returns an empty path; nothing is written then.
    if (path.isEmpty())
        return;

    // A script cut short by a full disk must never pass as exported: the
    // checked writer either stores every byte or leaves the old file alone.
    QString error;
    if (!writeFileAtomically(path, ReportGenerator::scriptFileBytes(m_preview->toPlainText(), format), &error)) {
        showWarning(this, QStringLiteral("Export Failed"), error);
        return;
    }
    // Reached only after a successful write, since the file must exist to take permissions. The
    // flags add up to rwxr-xr-x: everyone may read and run the script, and only the owner may
    // change it.
    if (bash) {
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                        | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                        | QFileDevice::ExeOther);
    }
}

} // namespace qv::ui
