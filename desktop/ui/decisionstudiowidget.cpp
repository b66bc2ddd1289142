/*
 * Runs the triage page: a bar with the staged totals, a filterable queue of matches, and a canvas
 * with advice, action buttons and a detail comparison for the selected match. The controller holds
 * the selection and the staged actions; clicks here write to it, and its signals bring the queue
 * and the canvas up to date. A queue rebuild walks the controller's matches slice by slice, with
 * members keeping the position, query and generation between slices. The code's own changes to the
 * list run with its signals blocked, so they do not come back as user selections.
 */
#include "decisionstudiowidget.h"

#include "actionplandialog.h"
#include "analyzercontroller.h"
#include "detailcomparisonwidget.h"
#include "flowlayout.h"
#include "matchtexts.h"
#include "minimumheightpage.h"
#include "platform/platform.h"
#include "pageparts.h"
#include "rebuildwhenshown.h"
#include "searchtext.h"
#include "segmentbutton.h"
#include "stylesheettext.h"
#include "theme.h"
#include "uitext.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QHash>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTimer>
#include <QUuid>
#include <QVBoxLayout>

#include <algorithm>

namespace qv::ui {

namespace {

// What a queue row adds once its match has a staged action.
QString stagedSuffix(FolderActionChoice action)
{
    // The suffix names the side that would change, so KeepADeleteB reads "Delete B". NoAction
    // leaves early with an empty string, and an undecided row ends at its size.
    QString what;
    switch (action) {
    case FolderActionChoice::NoAction: return {};
    case FolderActionChoice::KeepADeleteB: what = QStringLiteral("Delete B"); break;
    case FolderActionChoice::KeepBDeleteA: what = QStringLiteral("Delete A"); break;
    case FolderActionChoice::SyncAToB: what = QStringLiteral("Update B"); break;
    case FolderActionChoice::SyncBToA: what = QStringLiteral("Update A"); break;
    default: what = QStringLiteral("None"); break;
    }
    return QStringLiteral("  ✓ %1").arg(what);
}

} // namespace

DecisionStudioWidget::DecisionStudioWidget(AnalyzerController *controller, QWidget *parent)
    : QWidget(parent), m_controller(controller)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(makeTopBar());
    auto *divider = new QFrame(this);
    divider->setProperty("higDivider", true);
    layout->addWidget(divider);

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(makeQueuePane());
    splitter->addWidget(makeCanvasPane());
    splitter->setSizes({340, 740});
    layout->addWidget(splitter, 1);

    // On the dashboard's hidden page the queue of a large result waits for
    // the page to show: refilling it took most of installing the results.
    auto *queueRefresh = new RebuildWhenShown(this, [this] { rebuildQueue(); });
    connect(m_controller, &AnalyzerController::resultsChanged, queueRefresh, &RebuildWhenShown::request);
    connect(m_controller, &AnalyzerController::plannedActionsChanged, queueRefresh, &RebuildWhenShown::request);
    // The canvas refreshes at once, without the wait for the page to show that the queue has: it
    // updates a few labels and buttons, not a row for each match.
    connect(m_controller, &AnalyzerController::plannedActionsChanged, this, &DecisionStudioWidget::refreshCanvas);
    connect(m_controller, &AnalyzerController::selectionChanged, this, &DecisionStudioWidget::refreshCanvas);
    // The signals report later changes only, so both parts are filled once by hand. The queue goes
    // first because it may select its first row, which refreshCanvas() then reads.
    rebuildQueue();
    refreshCanvas();
}

QWidget *DecisionStudioWidget::makeTopBar()
{
    auto *bar = new QFrame(this);
    bar->setProperty("higBar", true);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(14, 8, 14, 8);
    row->setSpacing(10);

    row->addWidget(makeIconLabel(SymbolIcon::Scale, Theme::accentColor(), 18, bar));

    m_stagedStatus = new QLabel(QStringLiteral("No actions staged yet"), bar);
    m_stagedStatus->setFont(Theme::subheadlineFont());
    // Where the buttons beside it leave too little room the line breaks
    // instead of losing its end.
    m_stagedStatus->setWordWrap(true);
    row->addWidget(m_stagedStatus, 1);

    auto *autoStage = new QPushButton(QStringLiteral("Auto-Stage Exact Duplicates"), bar);
    autoStage->setToolTip(QStringLiteral("Stages 'Keep A, Delete B' for all 100% exact duplicates."));
    row->addWidget(autoStage);
    auto *autoSync = new QPushButton(QStringLiteral("Auto-Sync Supersets"), bar);
    autoSync->setToolTip(QStringLiteral("Stages non-destructive sync from the newer superset folder to the older subset."));
    row->addWidget(autoSync);
    // Qt takes a single & in a button's text as the mark of a shortcut letter and would not draw
    // it, hence the detour for this text.
    m_planButton = new QPushButton(Theme::symbolIcon(SymbolIcon::Document, Qt::white, 14),
                                   literalAmpersands(QStringLiteral("Review & Export Plan…")), bar);
    m_planButton->setProperty("higPrimary", true);
    row->addWidget(m_planButton);

    connect(autoStage, &QPushButton::clicked, this, [this] { m_controller->autoDecideExactDuplicates(true); });
    connect(autoSync, &QPushButton::clicked, this, [this] { m_controller->autoDecideSupersets(true); });
    connect(m_planButton, &QPushButton::clicked, this, [this] {
        // Built anew for each click, so its summary and script start from what is staged at that
        // moment. exec() returns when the dialog closes, and the dialog is destroyed with this
        // scope.
        ActionPlanDialog dialog(m_controller, this);
        dialog.exec();
    });
    return bar;
}

QWidget *DecisionStudioWidget::makeQueuePane()
{
    auto *pane = new QWidget(this);
    auto *column = new QVBoxLayout(pane);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(8);

    m_queueSearch = new QLineEdit(pane);
    m_queueSearch->setProperty("higSearch", true);
    m_queueSearch->setPlaceholderText(QStringLiteral("Filter triage queue…"));
    m_queueSearch->setClearButtonEnabled(true);
    column->addWidget(m_queueSearch);

    auto *chips = new QHBoxLayout;
    chips->setSpacing(4);
    m_chips = new QButtonGroup(pane);
    m_chips->setExclusive(true);
    addTriageChip(pane, chips, QStringLiteral("All"), TriageFilter::All, true);
    addTriageChip(pane, chips, QStringLiteral("Undecided"), TriageFilter::Undecided, false);
    addTriageChip(pane, chips, QStringLiteral("Dup"), TriageFilter::Duplicates, false);
    addTriageChip(pane, chips, QStringLiteral("Superset"), TriageFilter::Supersets, false);
    addTriageChip(pane, chips, QStringLiteral("Staged"), TriageFilter::Staged, false);
    chips->addStretch();
    column->addLayout(chips);

    m_queue = new QListWidget(pane);
    m_queue->setAlternatingRowColors(true);
    m_queue->setUniformItemSizes(true);
    m_queue->setSpacing(2);
    column->addWidget(m_queue, 1);

    // Each keystroke starts a whole rebuild; the generation counter makes the slices still waiting
    // from the previous keystroke give up.
    connect(m_queueSearch, &QLineEdit::textChanged, this, &DecisionStudioWidget::rebuildQueue);
    connect(m_queue, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *current) {
        // The current item is null when the list loses its current row. That leaves the
        // controller's selection as it is instead of clearing it.
        if (!current)
            return;
        const QString id = current->data(Qt::UserRole).toString();
        if (!id.isEmpty())
            m_controller->setSelectedMatchId(QUuid::fromString(id));
    });
    return pane;
}

QWidget *DecisionStudioWidget::makeCanvasPane()
{
    // Where a short window leaves less room than the advice, the buttons and
    // the inspector need at the least, they scroll rather than be squeezed
    // into each other; above that the inspector takes the rest.
    auto *scroller = new QScrollArea(this);
    scroller->setFrameShape(QFrame::NoFrame);
    // Lets the scroll area stretch the page to the viewport; otherwise the page would keep its own
    // size and the comparison at its end could not take up spare height.
    scroller->setWidgetResizable(true);
    auto *pane = new MinimumHeightPage(scroller);
    auto *column = new QVBoxLayout(pane);
    column->setContentsMargins(14, 12, 14, 10);
    column->setSpacing(10);

    m_recommendationCard = new QFrame(pane);
    m_recommendationCard->setProperty("higCard", true);
    auto *card = new QVBoxLayout(m_recommendationCard);
    card->setContentsMargins(14, 10, 14, 10);
    card->setSpacing(4);
    auto *heading = new QHBoxLayout;
    m_recommendationTitle = new QLabel(m_recommendationCard);
    m_recommendationTitle->setFont(Theme::headlineFont());
    // A narrow pane breaks the advice's title rather than cutting it off.
    m_recommendationTitle->setWordWrap(true);
    heading->addWidget(m_recommendationTitle, 1);
    m_recommendationBadge = new QLabel(m_recommendationCard);
    m_recommendationBadge->setFont(Theme::captionFont());
    heading->addWidget(m_recommendationBadge);
    card->addLayout(heading);
    m_recommendationBody = new QLabel(m_recommendationCard);
    m_recommendationBody->setFont(Theme::captionFont());
    m_recommendationBody->setWordWrap(true);
    m_recommendationBody->setStyleSheet(secondaryTextStyle());
    card->addWidget(m_recommendationBody);
    column->addWidget(m_recommendationCard);

    auto *actionCard = new QFrame(pane);
    actionCard->setProperty("higCard", true);
    // The five buttons start a second line where a narrow pane or a large
    // font leaves no room for them in one.
    auto *actions = new FlowLayout(actionCard, 8);
    actions->setContentsMargins(12, 8, 12, 8);
    const struct {
        const char *text;
        SymbolIcon icon;
        QColor colour;
        // The choice does double duty: it is what a click stages, and its numeric value is the
        // button's slot in m_actionButtons.
        FolderActionChoice choice;
    } buttons[] = {
        {"No Action", SymbolIcon::Stop, Theme::secondaryText(), FolderActionChoice::NoAction},
        {"Keep A, Delete B", SymbolIcon::Trash, Theme::red(), FolderActionChoice::KeepADeleteB},
        {"Keep B, Delete A", SymbolIcon::Trash, Theme::red(), FolderActionChoice::KeepBDeleteA},
        {"Update B from A", SymbolIcon::ArrowRight, Theme::blue(), FolderActionChoice::SyncAToB},
        {"Update A from B", SymbolIcon::ArrowLeft, Theme::blue(), FolderActionChoice::SyncBToA},
    };
    for (const auto &button : buttons) {
        actions->addWidget(
            makeActionButton(actionCard, QString::fromUtf8(button.text), button.icon, button.colour, button.choice));
    }
    column->addWidget(actionCard);

    // The only part of the column with a stretch factor, so extra height goes to the comparison
    // and the two cards above keep to what they need.
    column->addWidget(new DetailComparisonWidget(m_controller, pane), 1);
    scroller->setWidget(pane);
    return scroller;
}

void DecisionStudioWidget::addTriageChip(QWidget *pane, QHBoxLayout *row, const QString &text, TriageFilter value,
                                         bool checked)
{
    auto *chip = new SegmentButton(QIcon(), text, pane);
    chip->setChecked(checked);
    chip->setProperty("higPill", true);
    chip->setBaseFont(Theme::captionFont());
    m_chips->addButton(chip);
    row->addWidget(chip);
    // clicked() comes from a click and not from setChecked(), so checking the first chip starts no
    // rebuild. That matters because the chips are made before the list that a rebuild clears.
    connect(chip, &QPushButton::clicked, this, [this, value] { setTriageFilter(value); });
}

QPushButton *DecisionStudioWidget::makeActionButton(QWidget *card, const QString &text, SymbolIcon icon,
                                                    const QColor &colour, FolderActionChoice choice)
{
    auto *button = new SegmentButton(Theme::symbolIcon(icon, colour, 14), text, card);
    button->setProperty("higSegment", true);
    // Stored under the enumerator's value, which syncActionButtons() relies on to find the button
    // of a staged action. A new choice needs a slot in the array, as at() throws when the index is
    // out of range.
    m_actionButtons.at(std::size_t(choice)) = button;
    connect(button, &QPushButton::clicked, this, [this, choice] {
        applyActionAndAdvance(choice);
        // A click on the checked button unchecks it and changes no plan, so
        // no signal would put the check mark back.
        syncActionButtons();
    });
    return button;
}

void DecisionStudioWidget::setTriageFilter(TriageFilter filter)
{
    // Stored before the rebuild, because keepsInQueue() reads it for every match the slices look
    // at.
    triageFilter = filter;
    rebuildQueue();
}

// Stages the choice for the controller's selected match and does nothing when there is none.
// Neither the selection nor a widget is changed here; row texts, totals and advice follow from the
// controller's signals.
void DecisionStudioWidget::applyActionAndAdvance(FolderActionChoice choice)
{
    if (const std::optional<FolderMatch> match = m_controller->selectedMatch())
        m_controller->setAction(match->id, choice);
}

// Two filters look at the staged action and the others at the category. Undecided and Staged are
// opposites, so a match passes exactly one of them. A SourceAIsSuperset match with SyncAToB
// staged, for example, passes All, Supersets and Staged but neither Undecided nor Duplicates.
bool DecisionStudioWidget::keepsInQueue(const FolderMatch &match, FolderActionChoice action) const
{
    switch (triageFilter) {
    case TriageFilter::Undecided: return action == FolderActionChoice::NoAction;
    case TriageFilter::Duplicates: return match.category == MatchCategory::ExactDuplicate;
    case TriageFilter::Supersets:
        return match.category == MatchCategory::SourceBIsSuperset || match.category == MatchCategory::SourceAIsSuperset;
    case TriageFilter::Diverged: return match.category == MatchCategory::Diverged;
    case TriageFilter::Staged: return action != FolderActionChoice::NoAction;
    case TriageFilter::All: break;
    }
    return true;
}

void DecisionStudioWidget::rebuildQueue()
{
    // The totals and the plan button are brought up to date here in one go, ahead of the rows, so
    // they are right even while a long queue is still filling.
    const StagedSummary staged = m_controller->stagedSummary();
    const bool anythingStaged = staged.deletions != 0 || staged.syncs != 0;
    m_stagedStatus->setText(anythingStaged
                                ? QStringLiteral("Staged: %1 deletion(s), %2 sync(s) · Reclaimable: %3")
                                      .arg(QString::number(staged.deletions), QString::number(staged.syncs),
                                           platform::formatFileSize(staged.reclaimableBytes))
                                : QStringLiteral("No actions staged yet — select a match below to decide"));
    m_planButton->setEnabled(staged.deletions > 0 || staged.syncs > 0);

    // The queue fills in slices, each in its own turn of the event loop, so
    // that tens of thousands of matches never hold the window still; a new
    // rebuild abandons the slices of the last one.
    ++m_queueGeneration;
    // Lower-cased because loweredContains() lowers only the text it searches and expects the query
    // ready. Kept in a member so that all slices of this rebuild test against the same query.
    m_queueQuery = m_queueSearch->text().trimmed().toLower();
    // Counts positions in the controller's match list, not rows in the queue; the two drift apart
    // as soon as a filter skips a match.
    m_queueNext = 0;
    m_queueIcons.clear();
    {
        // Emptying the list can change its current row, and the selection handler must not hear of
        // it. The inner scope ends the block before the first slice sets up its own.
        const QSignalBlocker blocker(m_queue);
        m_queue->clear();
    }
    // The first slice runs right away, so a result that fits into one slice is complete when this
    // function returns.
    fillQueueSlice(m_queueGeneration);
}

void DecisionStudioWidget::fillQueueSlice(quint64 generation)
{
    // A waiting timer cannot tell that a new rebuild has begun. One queued under generation 4
    // finds the counter at 5 and stops here, before it can add rows or move the shared position.
    if (generation != m_queueGeneration)
        return;
    // Fetched again for each slice, as the list may be replaced while the event loop runs in
    // between; a reference must not be carried over to the next slice.
    const QList<FolderMatch> &matches = m_controller->matches;
    // Should the list have become shorter than m_queueNext since the last slice, the end lies
    // below the position and the loop adds nothing.
    const qsizetype end = std::min(matches.size(), m_queueNext + kQueueSliceSize);
    // Read afresh for every slice: the user may have picked a row meanwhile.
    const QUuid selectedId = m_controller->selectedMatchId;
    const QString &query = m_queueQuery;

    // Holds until the function returns, so it also covers the row selections below. It silences
    // the list widget but not its model, so new rows still reach the view.
    const QSignalBlocker blocker(m_queue);
    // A queue of thousands of rows paints each category's icon once.
    const auto categoryIcon = [this](MatchCategory category) {
        auto found = m_queueIcons.find(int(category));
        if (found == m_queueIcons.end()) {
            found = m_queueIcons.insert(int(category), Theme::symbolIcon(Theme::iconForCategory(category),
                                                                         Theme::colorForCategory(category), 17));
        }
        return *found;
    };
    // The slice limits how many matches are examined, not how many rows appear: the position also
    // moves on past filtered matches, and a slice may add no row at all.
    for (; m_queueNext < end; ++m_queueNext) {
        const FolderMatch &match = matches.at(m_queueNext);
        const FolderActionChoice action = m_controller->actionFor(match.id);
        if (!keepsInQueue(match, action))
            continue;
        // One hit among the two names and two relative paths is enough to keep the match. With the
        // query "photos", a folder A named "Photos 2020" keeps it whatever B is called. An empty
        // query skips the tests.
        if (!query.isEmpty() && !loweredContains(match.folderA.name, query) && !loweredContains(match.folderB.name, query)
            && !loweredContains(match.folderA.relativePathFromRoot, query)
            && !loweredContains(match.folderB.relativePathFromRoot, query)) {
            continue;
        }
        // All five texts go into one arg() call, which replaces the places in a single pass. With
        // chained calls, a folder name containing "%2" would itself be filled in. The size shown
        // is that of folder B.
        auto *row = new QListWidgetItem(
            categoryIcon(match.category),
            QStringLiteral("%1 ⟷ %2\n%3 · %4%5")
                .arg(match.folderA.name, match.folderB.name, matchCategoryLabel(match.category),
                     platform::formatFileSize(match.folderB.totalByteSize), stagedSuffix(action)));
        // The row carries the match's id rather than its position, so a click still finds the
        // right match when filters have left gaps. The selection handler turns the text back into
        // a QUuid.
        row->setData(Qt::UserRole, match.id.toString());
        // The height must be the same for every row, since the list was told that item sizes are
        // uniform and may measure one row for all.
        row->setSizeHint(QSize(0, 48));
        m_queue->addItem(row);
        // Brings the highlight back to the selected match after the list was emptied; the
        // controller already knows this selection and is not told again.
        if (match.id == selectedId && m_queue->currentItem() != row)
            m_queue->setCurrentItem(row);
    }

    if (m_queueNext < matches.size()) {
        // Passing this as the context drops the call if the widget is destroyed first. The return
        // leaves the choice of a fallback row to the last slice.
        QTimer::singleShot(0, this, [this, generation] { fillQueueSlice(generation); });
        return;
    }
    const QListWidgetItem *current = m_queue->currentItem();
    const bool selectedShown = current && current->data(Qt::UserRole).toString() == selectedId.toString();
    // The first row is picked only when the controller has no selection. A selected match that the
    // filter hides stays selected, and the canvas goes on showing it.
    if (!selectedShown && m_queue->count() > 0 && selectedId.isNull()) {
        m_queue->setCurrentRow(0);
        // The list's signals are still blocked, so the handler for a new current row does not run
        // and the controller has to be told directly.
        m_controller->setSelectedMatchId(QUuid::fromString(m_queue->item(0)->data(Qt::UserRole).toString()));
    }
}

void DecisionStudioWidget::refreshCanvas()
{
    const std::optional<FolderMatch> match = m_controller->selectedMatch();
    m_recommendationCard->setVisible(match.has_value());
    // Every slot of the array is dereferenced, so makeCanvasPane() must have made a button for
    // each one before the first refresh.
    for (QPushButton *button : m_actionButtons)
        button->setEnabled(match.has_value());
    if (!match)
        return;

    const RecommendationExplanation advice = m_controller->recommendationExplanation(*match);
    m_recommendationTitle->setText(advice.title);
    m_recommendationBody->setText(advice.body);
    // Blue and "Prefer Sync" are what remains when neither test below applies, as for a superset
    // match whose advice is not marked safe. The advice's flag is tested first and so outranks the
    // Diverged category.
    QColor colour = Theme::blue();
    QString badge = QStringLiteral("Prefer Sync");
    if (advice.isSafe) {
        colour = Theme::green();
        badge = QStringLiteral("Safe to Deduplicate");
    } else if (match->category == MatchCategory::Diverged) {
        colour = Theme::orange();
        badge = QStringLiteral("Sync Before Deleting");
    }
    m_recommendationBadge->setText(badge);
    m_recommendationBadge->setStyleSheet(Theme::badgeStyleSheet(colour, false));
    syncActionButtons();
}

void DecisionStudioWidget::syncActionButtons()
{
    const std::optional<FolderMatch> match = m_controller->selectedMatch();
    if (!match)
        return;
    // The same conversion that chose the slot in makeActionButton(). Each button is set, so the
    // earlier check mark goes in the same pass that sets the new one, and setChecked() emits no
    // clicked() that would stage an action again.
    const auto staged = std::size_t(m_controller->actionFor(match->id));
    for (std::size_t i = 0; i < m_actionButtons.size(); ++i)
        m_actionButtons.at(i)->setChecked(i == staged);
}

} // namespace qv::ui
