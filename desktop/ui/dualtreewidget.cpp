/*
 * Shows two folder trees side by side above a detail pane and keeps their selections paired.
 * Controller signals lead through m_refresh to rebuildModels, which gives both models new roots
 * and starts a single-shot timer that opens the matched folders step by step. A click goes from a
 * tree's selection model to its slot, which tells the controller first and then moves the current
 * row to the matching folder. The syncingSelection flag separates that move from a click. The
 * expand and collapse buttons end any opening still under way before they act.
 */
#include "dualtreewidget.h"

#include "analyzercontroller.h"
#include "detailcomparisonwidget.h"
#include "foldertreemodel.h"
#include "foldertreeviews.h"
#include "rebuildwhenshown.h"
#include "theme.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <utility>

namespace qv::ui {

namespace {

constexpr int kFrameMs = 16;

// "Source A — Photos" for /media/A/Photos; a path whose file name is empty
// (one ending in a separator) is shown whole.
QString sourceTitle(const QString &side, const QString &folder)
{
    // Both markers are replaced in one pass, so a folder name that itself contains %1 is shown
    // unchanged. With no folder set, the title ends after the dash.
    const QString name = QFileInfo(folder).fileName();
    return QStringLiteral("%1 \u2014 %2").arg(side, name.isEmpty() ? folder : name);
}

} // namespace

// The models are created before the panes because makeTreePane installs them in the views.
DualTreeWidget::DualTreeWidget(AnalyzerController *controller, QWidget *parent)
    : QWidget(parent),
      m_controller(controller),
      m_modelA(new FolderTreeModel(this)),
      m_modelB(new FolderTreeModel(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *bar = new QFrame(this);
    bar->setProperty("higBar", true);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(14, 6, 14, 6);
    barLayout->setSpacing(10);
    m_showUnique = new QCheckBox(QStringLiteral("Show Unique Folders"), bar);
    // Set before toggled is connected, so taking over the controller's value does not call back
    // into it.
    m_showUnique->setChecked(m_controller->showUniqueFolders);
    barLayout->addWidget(m_showUnique);
    barLayout->addStretch();
    auto *expand = new QPushButton(QStringLiteral("Expand Matched"), bar);
    auto *collapse = new QPushButton(QStringLiteral("Collapse All"), bar);
    barLayout->addWidget(expand);
    barLayout->addWidget(collapse);
    layout->addWidget(bar);

    auto *divider = new QFrame(this);
    divider->setProperty("higDivider", true);
    layout->addWidget(divider);

    auto *vertical = new QSplitter(Qt::Vertical, this);
    vertical->setChildrenCollapsible(false);
    auto *horizontal = new QSplitter(Qt::Horizontal, vertical);
    horizontal->setChildrenCollapsible(false);
    // makeTreePane fills the label and view members through its reference parameters; they are
    // null until these two calls.
    horizontal->addWidget(makeTreePane(m_labelA, m_treeA, m_modelA, QStringLiteral("  Source A"), Theme::purple()));
    horizontal->addWidget(makeTreePane(m_labelB, m_treeB, m_modelB, QStringLiteral("  Source B"), Theme::blue()));
    horizontal->setStretchFactor(0, 1);
    horizontal->setStretchFactor(1, 1);
    vertical->addWidget(horizontal);
    m_detail = new DetailComparisonWidget(m_controller, vertical);
    m_detail->setMinimumHeight(210);
    vertical->addWidget(m_detail);
    // QSplitter treats these as proportions when the real height differs: about 62 percent goes to
    // the trees and 38 to the details, within the minimum height set above.
    vertical->setSizes({420, 260});
    layout->addWidget(vertical, 1);

    m_treeA->setObjectName(QStringLiteral("treeA"));
    m_treeB->setObjectName(QStringLiteral("treeB"));
    m_labelA->setObjectName(QStringLiteral("labelA"));
    m_labelB->setObjectName(QStringLiteral("labelB"));

    connect(m_showUnique, &QCheckBox::toggled, m_controller, &AnalyzerController::setShowUniqueFolders);
    connect(expand, &QPushButton::clicked, this, &DualTreeWidget::expandMatched);
    connect(collapse, &QPushButton::clicked, this, &DualTreeWidget::collapseAll);
    // A view gets its selection model with setModel, so these connections hold only while the view
    // keeps the model it got in makeTreePane. Rebuilds therefore change the root inside the model
    // and leave the model in place.
    connect(m_treeA->selectionModel(), &QItemSelectionModel::currentChanged, this, &DualTreeWidget::onTreeASelected);
    connect(m_treeB->selectionModel(), &QItemSelectionModel::currentChanged, this, &DualTreeWidget::onTreeBSelected);
    // Each step of the opening waits a frame after the work before it, so
    // that the window paints and handles whatever came meanwhile in between;
    // without the wait Qt may find the step due together with that work and
    // run the two back to back.
    m_openChains = new QTimer(this);
    m_openChains->setObjectName(QStringLiteral("matchedChainsTimer"));
    m_openChains->setSingleShot(true);
    m_openChains->setInterval(kFrameMs);
    connect(m_openChains, &QTimer::timeout, this, &DualTreeWidget::openPendingChains);
    // The timer has to exist by now, since rebuildModels starts it.
    m_refresh = new RebuildWhenShown(this, [this] { rebuildModels(); });
    connect(m_controller, &AnalyzerController::resultsChanged, m_refresh, &RebuildWhenShown::request);
    connect(m_controller, &AnalyzerController::filtersChanged, m_refresh, &RebuildWhenShown::request);
    m_refresh->request();
}

QWidget *DualTreeWidget::makeTreePane(QLabel *&label, QTreeView *&view, FolderTreeModel *model, const QString &title,
                                      const QColor &color)
{
    auto *pane = new QWidget(this);
    auto *layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    label = new QLabel(title, pane);
    label->setFont(Theme::headlineFont());
    label->setFixedHeight(30);
    label->setStyleSheet(QStringLiteral("color: %1; padding-left: 8px;").arg(color.name()));
    layout->addWidget(label);
    view = new QTreeView(pane);
    view->setModel(model);
    configureFolderTreeView(view);
    layout->addWidget(view, 1);
    return pane;
}

void DualTreeWidget::rebuildModels()
{
    {
        // Without the blocker a changed value would emit toggled and call setShowUniqueFolders in
        // the middle of a rebuild.
        const QSignalBlocker blocker(m_showUnique);
        m_showUnique->setChecked(m_controller->showUniqueFolders);
    }
    m_labelA->setText(sourceTitle(QStringLiteral("Source A"), m_controller->folderA));
    m_labelB->setText(sourceTitle(QStringLiteral("Source B"), m_controller->folderB));
    const HierarchyTrees trees = m_controller->treeRoots();
    m_modelA->setRootNode(trees.rootA);
    m_modelB->setRootNode(trees.rootB);
    // The roots open at once and the window paints them; then each tree's
    // matched chains are found and opened in turns of the event loop of
    // their own, since doing all of it for both trees at once would hold the
    // window up.
    openRoot(m_treeA, m_modelA);
    openRoot(m_treeB, m_modelB);
    // Going back to FindA also retires chains found in the previous trees, as the list is
    // overwritten before an Open step reads it. Starting a timer that is already running restarts
    // it, so a rebuild halfway through leaves one sequence, not two.
    m_chainStep = ChainStep::FindA;
    m_openChains->start();
}

void DualTreeWidget::openPendingChains()
{
    // Finding the chains also wraps their folders for the model, which the
    // opening would otherwise do.
    switch (m_chainStep) {
    case ChainStep::FindA:
        m_foundChains = m_modelA->matchedChains();
        m_chainStep = ChainStep::OpenA;
        break;
    case ChainStep::OpenA:
        // The exchange empties the member as the list is handed over, so no indexes stay behind
        // once they are used.
        expandFolders(m_treeA, std::exchange(m_foundChains, {}));
        m_chainStep = ChainStep::FindB;
        break;
    case ChainStep::FindB:
        m_foundChains = m_modelB->matchedChains();
        m_chainStep = ChainStep::OpenB;
        break;
    case ChainStep::OpenB:
        expandFolders(m_treeB, std::exchange(m_foundChains, {}));
        m_chainStep = ChainStep::Done;
        break;
    case ChainStep::Done:
        break;
    }
    // Started after the step's work, so the interval counts from its end. One rebuild takes four
    // timeouts: FindA, OpenA, FindB, OpenB.
    if (m_chainStep != ChainStep::Done)
        m_openChains->start();
}

void DualTreeWidget::stopPendingChains()
{
    m_chainStep = ChainStep::Done;
    m_foundChains.clear();
    m_openChains->stop();
}

void DualTreeWidget::openRoot(QTreeView *view, FolderTreeModel *model)
{
    // An empty model has no row to expand. Otherwise row 0 at the top level is the root folder.
    if (model->rowCount() > 0)
        view->expand(model->index(0, 0));
}

void DualTreeWidget::expandMatched()
{
    // Whatever the last rebuild still meant to open is opened here.
    stopPendingChains();
    // Finds and opens the chains of both trees within the click, without the pauses used after a
    // rebuild.
    expandFolders(m_treeA, m_modelA->matchedChains());
    expandFolders(m_treeB, m_modelB->matchedChains());
}

void DualTreeWidget::collapseAll()
{
    // Nothing the last rebuild still meant to open opens after this.
    stopPendingChains();
    m_treeA->collapseAll();
    m_treeB->collapseAll();
    // collapseAll closes the roots as well, so they are opened again to keep their first level
    // visible.
    openRoot(m_treeA, m_modelA);
    openRoot(m_treeB, m_modelB);
}

void DualTreeWidget::onTreeASelected(const QModelIndex &current)
{
    // highlightCounterpartInTree also triggers this slot. Without the check, the counterpart would
    // replace the clicked folder as the controller's selection.
    if (syncingSelection)
        return;
    const std::shared_ptr<HierarchyTreeNode> node = m_modelA->nodeForIndex(current);
    if (!node)
        return;
    // Reported before the match is tested, so that a folder without a match reaches the controller
    // too.
    m_controller->setSelectedTreeNode(node);
    if (!node->match)
        return;
    const FolderMatch &match = *node->match;
    if (match.scope == MatchScope::InternalA) {
        // Both folders of an internal match are in this tree and either may have been clicked, so
        // the twin is the one whose path differs. For a match of x/2023 and y/2023, clicking
        // x/2023 highlights y/2023 and the reverse.
        const QString &twin = node->relativePath == match.folderA.relativePathFromRoot
            ? match.folderB.relativePathFromRoot
            : match.folderA.relativePathFromRoot;
        highlightCounterpartInTree(m_treeA, m_modelA, twin);
    } else if (match.scope == MatchScope::CrossVolume) {
        // Across volumes folderA belongs to tree A and folderB to tree B, so no comparison of
        // paths is needed.
        highlightCounterpartInTree(m_treeB, m_modelB, match.folderB.relativePathFromRoot);
    }
}

// Mirrors onTreeASelected: InternalB stays in this tree, and a cross-volume match leads to folderA
// in tree A.
void DualTreeWidget::onTreeBSelected(const QModelIndex &current)
{
    if (syncingSelection)
        return;
    const std::shared_ptr<HierarchyTreeNode> node = m_modelB->nodeForIndex(current);
    if (!node)
        return;
    m_controller->setSelectedTreeNode(node);
    if (!node->match)
        return;
    const FolderMatch &match = *node->match;
    if (match.scope == MatchScope::InternalB) {
        const QString &twin = node->relativePath == match.folderA.relativePathFromRoot
            ? match.folderB.relativePathFromRoot
            : match.folderA.relativePathFromRoot;
        highlightCounterpartInTree(m_treeB, m_modelB, twin);
    } else if (match.scope == MatchScope::CrossVolume) {
        highlightCounterpartInTree(m_treeA, m_modelA, match.folderA.relativePathFromRoot);
    }
}

void DualTreeWidget::highlightCounterpartInTree(QTreeView *view, FolderTreeModel *model, const QString &relativePath)
{
    // A path the model does not hold gives an invalid index, and both trees stay as they are.
    const QModelIndex target = model->indexForRelativePath(relativePath);
    if (!target.isValid())
        return;
    // setCurrentIndex emits currentChanged before it returns, so the flag must be up before that
    // call and come down only after it. The early return above comes before it is set, so it
    // cannot stay set.
    syncingSelection = true;
    // Climbs until the parent is invalid, above the root. For a target a/b/c this opens b, then a,
    // then the root; c itself is not expanded.
    for (QModelIndex ancestor = target.parent(); ancestor.isValid(); ancestor = ancestor.parent())
        view->expand(ancestor);
    view->selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view->scrollTo(target, QAbstractItemView::PositionAtCenter);
    syncingSelection = false;
}

} // namespace qv::ui
