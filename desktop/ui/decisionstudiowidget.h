#pragma once

// The triage view of the results: every match as a queue with its own search
// and filter chips on the left; on the right the controller's advice for the
// selected match, one button per action and the detail inspector; across the
// top what is staged, the two automatic rules and the way to the plan. It
// only records decisions in the controller: nothing on disk changes here.

#include "analysisrecords.h"
#include "symbolicon.h"

#include <QHash>
#include <QIcon>
#include <QWidget>

#include <array>

class QButtonGroup;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace qv {
class AnalyzerController;
}

namespace qv::ui {

class DecisionStudioWidget : public QWidget {
    Q_OBJECT

public:
    // The queue's chip filter; a value outside the enumeration keeps every match.
    enum class TriageFilter : int {
        All = 0,
        Undecided = 1,
        Duplicates = 2,
        Supersets = 3,
        Diverged = 4,
        Staged = 5,
    };
    Q_ENUM(TriageFilter)

    DecisionStudioWidget(AnalyzerController *controller, QWidget *parent = nullptr);

    void setTriageFilter(TriageFilter filter);
    // Stages `choice` for the selected match; the selection and the queue's
    // current row stay where they are.
    void applyActionAndAdvance(FolderActionChoice choice);

public slots:
    // The status bar and the queue, from the staged plan, the chip and the search.
    void rebuildQueue();
    // The advice and the action buttons, from the selected match.
    void refreshCanvas();

private:
    static constexpr int kActionCount = 5;
    // Rows added to the queue in one turn of the event loop.
    static constexpr qsizetype kQueueSliceSize = 1000;

    QWidget *makeTopBar();
    QWidget *makeQueuePane();
    QWidget *makeCanvasPane();
    void addTriageChip(QWidget *pane, QHBoxLayout *row, const QString &text, TriageFilter value, bool checked);
    QPushButton *makeActionButton(QWidget *card, const QString &text, SymbolIcon icon, const QColor &colour,
                                  FolderActionChoice choice);
    // Checks the button of the selected match's staged action, and only that one.
    void syncActionButtons();
    bool keepsInQueue(const FolderMatch &match, FolderActionChoice action) const;
    // Adds the next slice of matches to the queue, unless a later rebuild
    // has begun; the last slice settles the current row.
    void fillQueueSlice(quint64 generation);

    AnalyzerController *m_controller;
    TriageFilter triageFilter = TriageFilter::All;

    QLabel *m_stagedStatus = nullptr;
    QPushButton *m_planButton = nullptr;
    QLineEdit *m_queueSearch = nullptr;
    QButtonGroup *m_chips = nullptr;
    QListWidget *m_queue = nullptr;
    QFrame *m_recommendationCard = nullptr;
    QLabel *m_recommendationTitle = nullptr;
    QLabel *m_recommendationBody = nullptr;
    QLabel *m_recommendationBadge = nullptr;
    std::array<QPushButton *, kActionCount> m_actionButtons{};

    // The queue being filled: its rebuild, search text, next match to look at
    // and the category icons painted so far.
    quint64 m_queueGeneration = 0;
    QString m_queueQuery;
    qsizetype m_queueNext = 0;
    QHash<int, QIcon> m_queueIcons;
};

} // namespace qv::ui
