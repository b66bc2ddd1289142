/*
 * Lays out the results page: a row of summary cards, a filter bar, and a stack holding an empty
 * page and five layouts of the matches. The controller holds the state. Clicks and edits here only
 * call its setters, and its signals lead back to refreshSummaryAndFilters() and syncLayoutMode(),
 * which bring cards, pills, scope box, segments and the visible page in line with it. Layout
 * segments and stack pages are both found by the number of the ViewLayoutMode, so the order in
 * which they are added matters.
 */
#include "resultsdashboard.h"

#include "analyzercontroller.h"
#include "decisionstudiowidget.h"
#include "detailcomparisonwidget.h"
#include "dualtreewidget.h"
#include "linkedtreewidget.h"
#include "matchlistwidget.h"
#include "pageparts.h"
#include "platform/platform.h"
#include "segmentbutton.h"
#include "singletreewidget.h"
#include "statcard.h"
#include "stylesheettext.h"
#include "theme.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace qv::ui {

namespace {

QFrame *makeDivider(QWidget *parent)
{
    auto *divider = new QFrame(parent);
    divider->setProperty("higDivider", true);
    return divider;
}

// Returns the view it was given, so a page can be made, named and passed on in one expression.
QWidget *named(QWidget *view, const QString &name)
{
    view->setObjectName(name);
    return view;
}

// Checks the one button of an exclusive group that `isOn` picks, or none.
template <typename Predicate>
void checkExactly(QButtonGroup *group, Predicate isOn)
{
    // An exclusive group keeps its checked button; unchecking them all needs it lifted.
    group->setExclusive(false);
    // With the group not exclusive, each button can take its own answer from isOn, including none
    // checked at all. The blocker keeps setChecked() from emitting toggled, since this only
    // mirrors state the controller already has.
    for (QAbstractButton *button : group->buttons()) {
        const QSignalBlocker blocker(button);
        button->setChecked(isOn(button));
    }
    // From here on a click again unchecks the button that was checked before.
    group->setExclusive(true);
}

} // namespace

ResultsDashboard::ResultsDashboard(AnalyzerController *controller, QWidget *parent)
    : QWidget(parent), controller(controller)
{
    setObjectName(QStringLiteral("dashboard"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildStatCardRow());
    layout->addWidget(makeDivider(this));
    layout->addWidget(buildFilterBar());
    layout->addWidget(makeDivider(this));

    // The order of these calls fixes the page indices 0 to 5. syncLayoutMode() shows index 0 when
    // there are no matches and int(mode) + 1 otherwise, so the five layout pages must stand in the
    // order of the ViewLayoutMode values, right after the empty page.
    pageStack = new QStackedWidget(this);
    pageStack->setObjectName(QStringLiteral("resultPages"));
    pageStack->addWidget(buildEmptyStatePage());
    pageStack->addWidget(buildDualTreePage());
    pageStack->addWidget(buildDecisionStudioPage());
    pageStack->addWidget(buildLinkedTreePage());
    pageStack->addWidget(buildSingleTreePage());
    pageStack->addWidget(buildMatchListPage());
    layout->addWidget(pageStack, 1);

    connect(controller, &AnalyzerController::resultsChanged, this, &ResultsDashboard::refreshSummaryAndFilters);
    connect(controller, &AnalyzerController::filtersChanged, this, &ResultsDashboard::refreshSummaryAndFilters);
    connect(controller, &AnalyzerController::layoutChanged, this, &ResultsDashboard::syncLayoutMode);
    connect(controller, &AnalyzerController::inputsChanged, this, &ResultsDashboard::syncLayoutMode);

    // The signals report later changes only, so the first state is read from the controller here.
    // This has to come after all the building above, because the refresh uses the cards, pills,
    // scope box, segments and page stack without checking for null.
    refreshSummaryAndFilters();
    syncLayoutMode();
}

QWidget *ResultsDashboard::buildStatCardRow()
{
    statCardRow = new QWidget(this);
    statCardRow->setObjectName(QStringLiteral("statCardRow"));
    auto *row = new QHBoxLayout(statCardRow);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(10);

    // Each card gets the same stretch factor, so the visible ones share the width evenly; a hidden
    // internal card takes no room. The titles given here stand until refreshSummaryAndFilters()
    // first has a summary to show.
    const auto addCard = [&](const QString &name, const QString &title, SymbolIcon icon, const QColor &color) {
        auto *card = new StatCard(title, icon, color, statCardRow);
        card->setObjectName(name);
        row->addWidget(card, 1);
        return card;
    };
    exactCard = addCard(QStringLiteral("exactCard"), QStringLiteral("Exact Duplicates"), SymbolIcon::CheckCircle,
                        Theme::green());
    supersetBCard = addCard(QStringLiteral("supersetBCard"), QStringLiteral("Drive B Up-to-Date"),
                            SymbolIcon::ArrowUpRightCircle, Theme::blue());
    supersetACard = addCard(QStringLiteral("supersetACard"), QStringLiteral("Drive A Up-to-Date"),
                            SymbolIcon::ArrowDownLeftCircle, Theme::purple());
    divergedCard = addCard(QStringLiteral("divergedCard"), QStringLiteral("Diverged"), SymbolIcon::ArrowsCircle,
                           Theme::orange());
    internalCard = addCard(QStringLiteral("internalCard"), QStringLiteral("Internal Duplicates"),
                           SymbolIcon::FolderFilled, Theme::indigo());

    // A click changes only the controller's filter. The card's selected look follows when
    // filtersChanged runs the refresh, so cards and category pills stay in step whichever of them
    // was used.
    connect(exactCard, &StatCard::clicked, this, [this] { toggleCategoryCard(MatchCategory::ExactDuplicate); });
    connect(supersetBCard, &StatCard::clicked, this,
            [this] { toggleCategoryCard(MatchCategory::SourceBIsSuperset); });
    connect(supersetACard, &StatCard::clicked, this,
            [this] { toggleCategoryCard(MatchCategory::SourceAIsSuperset); });
    connect(divergedCard, &StatCard::clicked, this, [this] { toggleCategoryCard(MatchCategory::Diverged); });
    connect(internalCard, &StatCard::clicked, this, &ResultsDashboard::toggleInternalCard);
    return statCardRow;
}

QFrame *ResultsDashboard::buildFilterBar()
{
    auto *bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("filterBar"));
    bar->setProperty("higBar", true);
    auto *layout = new QVBoxLayout(bar);
    layout->setContentsMargins(16, 8, 16, 8);
    layout->setSpacing(8);

    auto *viewRow = new QHBoxLayout;
    viewRow->setSpacing(6);
    // The group must exist before the first makeLayoutSegment() call, which adds to it. The
    // segments are made in the order of the ViewLayoutMode values, since syncLayoutMode() takes a
    // segment's position in layoutSegments for its mode.
    layoutGroup = new QButtonGroup(this);
    layoutGroup->setExclusive(true);
    viewRow->addWidget(makeLayoutSegment(QStringLiteral("Dual Tree"), SymbolIcon::SplitView,
                                         ViewLayoutMode::DualTree, bar));
    viewRow->addWidget(makeLayoutSegment(QStringLiteral("Decision Studio"), SymbolIcon::Scale,
                                         ViewLayoutMode::DecisionStudio, bar));
    viewRow->addWidget(makeLayoutSegment(QStringLiteral("Linked Tree"), SymbolIcon::Hierarchy,
                                         ViewLayoutMode::LinkedTree, bar));
    viewRow->addWidget(makeLayoutSegment(QStringLiteral("Single Tree"), SymbolIcon::Outline,
                                         ViewLayoutMode::SingleTree, bar));
    viewRow->addWidget(
        makeLayoutSegment(QStringLiteral("Match List"), SymbolIcon::List, ViewLayoutMode::MatchList, bar));
    viewRow->addStretch();

    searchBox = new QLineEdit(bar);
    searchBox->setObjectName(QStringLiteral("searchBox"));
    searchBox->setProperty("higSearch", true);
    searchBox->setPlaceholderText(QStringLiteral("Search folders or paths…"));
    searchBox->setClearButtonEnabled(true);
    // 230 pixels wide, and narrower only where the row would else overrun the
    // window (a large system font at the window's smallest width).
    searchBox->setMaximumWidth(230);
    searchBox->setMinimumWidth(120);
    searchBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Each change of the text goes straight to the controller, also when the clear button empties
    // the box.
    connect(searchBox, &QLineEdit::textChanged, controller, &AnalyzerController::setSearchQuery);
    viewRow->addWidget(searchBox, 1);

    sortBox = new QComboBox(bar);
    sortBox->setObjectName(QStringLiteral("sortBox"));
    // The item data carries the SortOption value, so the entries can be reordered or renamed
    // without changing what they select.
    sortBox->addItem(QStringLiteral("Sort: Category"), int(SortOption::Category));
    sortBox->addItem(QStringLiteral("Sort: Total Size"), int(SortOption::TotalSize));
    sortBox->addItem(QStringLiteral("Sort: File Count"), int(SortOption::FileCount));
    sortBox->addItem(QStringLiteral("Sort: Similarity"), int(SortOption::Similarity));
    sortBox->addItem(QStringLiteral("Sort: Name"), int(SortOption::Name));
    // Connected after the items are in: adding the first item to an empty box moves the current
    // index from -1 to 0, which would otherwise already set a sort option.
    connect(sortBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        controller->setSortOption(SortOption(sortBox->itemData(index).toInt()));
    });
    viewRow->addWidget(sortBox);
    layout->addLayout(viewRow);

    auto *pillRow = new QHBoxLayout;
    pillRow->setSpacing(6);
    pillGroup = new QButtonGroup(this);
    pillGroup->setExclusive(true);
    // This pill carries no category, which stands for "no category filter"; the refresh checks it
    // when the controller's filter is empty.
    pillRow->addWidget(makeCategoryPill(QStringLiteral("All Matches"), std::nullopt, bar));
    pillRow->addWidget(makeCategoryPill(QStringLiteral("Exact Duplicates"), MatchCategory::ExactDuplicate, bar));
    pillRow->addWidget(makeCategoryPill(QStringLiteral("B Newer"), MatchCategory::SourceBIsSuperset, bar));
    pillRow->addWidget(makeCategoryPill(QStringLiteral("A Newer"), MatchCategory::SourceAIsSuperset, bar));
    pillRow->addWidget(makeCategoryPill(QStringLiteral("Diverged"), MatchCategory::Diverged, bar));
    pillRow->addStretch();

    scopeBox = new QComboBox(bar);
    scopeBox->setObjectName(QStringLiteral("scopeBox"));
    // -1 stands for no scope filter, so it must not be the number of any MatchScope value.
    scopeBox->addItem(QStringLiteral("Scope: All"), -1);
    scopeBox->addItem(QStringLiteral("Cross-Volume (A ⟷ B)"), int(MatchScope::CrossVolume));
    scopeBox->addItem(QStringLiteral("Internal in Source A"), int(MatchScope::InternalA));
    scopeBox->addItem(QStringLiteral("Internal in Source B"), int(MatchScope::InternalB));
    connect(scopeBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        const int scope = scopeBox->itemData(index).toInt();
        // Undoes the coding of the item data: a negative number becomes an empty optional, any
        // other is cast back to its MatchScope.
        controller->setFilterScope(scope < 0 ? std::nullopt : std::optional(MatchScope(scope)));
    });
    pillRow->addWidget(scopeBox);
    layout->addLayout(pillRow);
    return bar;
}

QPushButton *ResultsDashboard::makeLayoutSegment(const QString &text, SymbolIcon icon, ViewLayoutMode mode,
                                                 QWidget *parent)
{
    auto *segment = new SegmentButton(Theme::symbolIcon(icon, Theme::primaryText(), 14), text, parent);
    segment->setProperty("higSegment", true);
    // The group keeps one segment checked on clicks, while the list gives the segment its number:
    // the first one appended is 0, the next 1, and so on.
    layoutGroup->addButton(segment);
    layoutSegments.append(segment);
    // With the controller as context object, the connection ends when either the segment or the
    // controller is destroyed.
    connect(segment, &QPushButton::clicked, controller, [this, mode] { controller->setLayoutMode(mode); });
    return segment;
}

QPushButton *ResultsDashboard::makeCategoryPill(const QString &text, std::optional<MatchCategory> category,
                                                QWidget *parent)
{
    auto *pill = new SegmentButton(QIcon(), text, parent);
    pill->setProperty("higPill", true);
    pill->setBaseFont(Theme::captionFont());
    pillGroup->addButton(pill);
    // Keeps the pill together with its category, so that the refresh can look up which filter a
    // button of the group stands for.
    categoryPills.append({pill, category});
    connect(pill, &QPushButton::clicked, controller,
            [this, category] { controller->setFilterCategory(category); });
    return pill;
}

QWidget *ResultsDashboard::buildEmptyStatePage()
{
    // Made without a parent, as are the other pages; adding the page to the stack gives it one,
    // and with it an owner.
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("emptyStatePage"));
    auto *layout = new QVBoxLayout(page);
    // This stretch and the equal one below the hint keep heading and hint in the vertical middle
    // of the page.
    layout->addStretch();

    addCentredHeading(layout, SymbolIcon::CheckCircle, Theme::green(), 42,
                      QStringLiteral("No Duplicate or Overlapping Backup Folders Found"), 2, page);

    auto *hint = new QLabel(QStringLiteral("Try lowering the minimum file count or similarity threshold in "
                                           "Settings if you expect smaller matches."),
                            page);
    hint->setStyleSheet(secondaryTextStyle());
    hint->setAlignment(Qt::AlignCenter);
    layout->addWidget(hint);
    layout->addStretch();
    return page;
}

QWidget *ResultsDashboard::buildDualTreePage()
{
    // The dual tree embeds its own inspector.
    return named(new DualTreeWidget(controller), QStringLiteral("dualTreeView"));
}

QWidget *ResultsDashboard::buildDecisionStudioPage()
{
    // The decision studio embeds its own inspector.
    auto *studio = new DecisionStudioWidget(controller);
    studio->setObjectName(QStringLiteral("decisionStudioView"));
    return studio;
}

QWidget *ResultsDashboard::buildLinkedTreePage()
{
    // The two widths act as weights when the splitter is wider or narrower than their sum: 440 of
    // 1060 gives the tree about 42% of the width, and the match list's 360 of 1060 about 34%.
    return besideInspector(named(new LinkedTreeWidget(controller), QStringLiteral("linkedTreeView")), 440, 620);
}

QWidget *ResultsDashboard::buildSingleTreePage()
{
    return besideInspector(named(new SingleTreeWidget(controller), QStringLiteral("singleTreeView")), 440, 620);
}

QWidget *ResultsDashboard::buildMatchListPage()
{
    return besideInspector(named(new MatchListWidget(controller), QStringLiteral("matchListView")), 360, 700);
}

QWidget *ResultsDashboard::makeDetailInspector()
{
    // A widget can sit in one parent only, so each call makes a new inspector and each splitter
    // page has its own.
    return named(new DetailComparisonWidget(controller), QStringLiteral("detailInspector"));
}

QSplitter *ResultsDashboard::besideInspector(QWidget *view, int viewWidth, int inspectorWidth)
{
    auto *splitter = new QSplitter(Qt::Horizontal);
    // Neither side can be dragged down to nothing, so view and inspector both stay reachable.
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(view);
    splitter->addWidget(makeDetailInspector());
    splitter->setSizes({viewWidth, inspectorWidth});
    return splitter;
}

void ResultsDashboard::focusSearch()
{
    searchBox->setFocus(Qt::OtherFocusReason);
    // With the old query selected, the next typed character replaces it.
    searchBox->selectAll();
}

void ResultsDashboard::toggleCategoryCard(MatchCategory category)
{
    // An empty filter equals no category, so the first click on a card sets its category and a
    // second click clears it. With Diverged active, a click on the exact card switches straight to
    // ExactDuplicate.
    if (controller->filterCategory == category)
        controller->setFilterCategory(std::nullopt);
    else
        controller->setFilterCategory(category);
}

void ResultsDashboard::toggleInternalCard()
{
    if (controller->filterScope == MatchScope::InternalA)
        controller->setFilterScope(std::nullopt);
    else
        controller->setFilterScope(MatchScope::InternalA);
}

// Brings the whole dashboard in line with the controller: first the card texts, then the marks on
// cards and pills, then the scope box, and last the layout and page. It reads the state anew each
// time, so it may run at any moment after construction.
void ResultsDashboard::refreshSummaryAndFilters()
{
    const bool single = controller->mode == AnalysisMode::SingleVolume;
    const std::optional<AnalysisSummary> &summary = controller->summary;

    // Without a summary the row is hidden and the cards keep their old texts, which nobody sees
    // until the next summary overwrites them.
    statCardRow->setVisible(summary.has_value());
    if (summary) {
        // The caption stays empty when there is nothing to reclaim, instead of reading as zero
        // bytes redundant.
        const qint64 reclaimable = summary->potentialReclaimableBytes;
        exactCard->setContent(QStringLiteral("Exact Duplicates"), QString::number(summary->exactDuplicatesCount),
                              reclaimable >= 1
                                  ? QStringLiteral("~%1 redundant").arg(platform::formatFileSize(reclaimable))
                                  : QString());
        // With a single volume A and B are two folders on it, so the titles speak of folders
        // rather than drives.
        supersetBCard->setContent(single ? QStringLiteral("Folder B Up-to-Date") : QStringLiteral("Drive B Up-to-Date"),
                                  QString::number(summary->sourceBSupersetCount),
                                  QStringLiteral("Supersets (+files in B)"));
        supersetACard->setContent(single ? QStringLiteral("Folder A Up-to-Date") : QStringLiteral("Drive A Up-to-Date"),
                                  QString::number(summary->sourceASupersetCount),
                                  QStringLiteral("Supersets (+files in A)"));
        divergedCard->setContent(QStringLiteral("Diverged"), QString::number(summary->divergedCount),
                                 QStringLiteral("Branched / partial"));
        const int internalCount = summary->internalAMatchesCount + summary->internalBMatchesCount;
        // The internal card needs two sources and at least one internal match. With 2 in A and 3
        // in B it shows 5 and "2 in A · 3 in B"; in single-volume mode it stays hidden whatever
        // the counts are.
        const bool showInternal = !single && internalCount >= 1;
        internalCard->setVisible(showInternal);
        if (showInternal) {
            internalCard->setContent(QStringLiteral("Internal Duplicates"), QString::number(internalCount),
                                     QStringLiteral("%1 in A · %2 in B")
                                         .arg(QString::number(summary->internalAMatchesCount),
                                              QString::number(summary->internalBMatchesCount)));
        }
    }

    const std::optional<MatchCategory> category = controller->filterCategory;
    const std::optional<MatchScope> scope = controller->filterScope;
    // An empty optional differs from every category, so without a filter none of the four cards is
    // selected.
    exactCard->setSelected(category == MatchCategory::ExactDuplicate);
    supersetBCard->setSelected(category == MatchCategory::SourceBIsSuperset);
    supersetACard->setSelected(category == MatchCategory::SourceAIsSuperset);
    divergedCard->setSelected(category == MatchCategory::Diverged);
    internalCard->setSelected(scope == MatchScope::InternalA || scope == MatchScope::InternalB);

    checkExactly(pillGroup, [&](QAbstractButton *button) {
        for (const auto &[pill, pillCategory] : categoryPills) {
            // Two empty optionals compare equal, which is how the "All Matches" pill gets checked
            // when no category is set.
            if (pill == button)
                return pillCategory == category;
        }
        return false;
    });

    scopeBox->setVisible(!single);
    // The box follows the scope filter, also when the Internal card or a new
    // run changed it, so it never names a scope that is not applied.
    {
        // Without the blocker, setCurrentIndex() would emit currentIndexChanged and call
        // setFilterScope() again from within the refresh.
        const QSignalBlocker blocker(scopeBox);
        scopeBox->setCurrentIndex(scopeBox->findData(scope ? int(*scope) : -1));
    }

    // New results can add the first match or take away the last, so the choice between the empty
    // page and a layout has to be made again.
    syncLayoutMode();
}

void ResultsDashboard::syncLayoutMode()
{
    const ViewLayoutMode mode = controller->layoutMode;
    // Dual Tree is not offered for a single volume. Only the button is hidden here; the
    // controller's layout mode is left as it is.
    layoutSegments[int(ViewLayoutMode::DualTree)]->setVisible(controller->mode != AnalysisMode::SingleVolume);
    checkExactly(layoutGroup, [&](QAbstractButton *button) {
        // The cast holds because makeLayoutSegment() alone adds to this group, and it adds push
        // buttons. indexOf() then gives the segment's number, to be compared with the mode's.
        return layoutSegments.indexOf(static_cast<QPushButton *>(button)) == int(mode);
    });

    // Looks at matches, not at the filteredMatches() the match list is filled from, so a search
    // that leaves no rows does not by itself bring up the empty page.
    if (controller->matches.isEmpty()) {
        pageStack->setCurrentIndex(0);
        return;
    }
    // Index 0 is the empty page, so the layouts start at 1: mode number 4 shows page 5, the match
    // list. A number outside the stack leaves the current page in place.
    const int page = int(mode) + 1;
    if (page >= 1 && page < pageStack->count())
        pageStack->setCurrentIndex(page);
}

} // namespace qv::ui
