/*
 * Shows one folder hierarchy as a tree below a bar with two source buttons and a check box. The
 * controls write to the controller, and its results, filter and layout signals lead through the
 * RebuildWhenShown helper to rebuildModel(), which reads the controller's state back into the
 * controls and the model. Picking a row goes the other way and hands its node to the controller.
 */
#include "singletreewidget.h"

#include "analyzercontroller.h"
#include "foldertreemodel.h"
#include "foldertreeviews.h"
#include "rebuildwhenshown.h"
#include "segmentbutton.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <functional>

namespace qv::ui {

SingleTreeWidget::SingleTreeWidget(AnalyzerController *controller, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_model(new FolderTreeModel(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *bar = new QFrame(this);
    bar->setProperty("higBar", true);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(12, 6, 12, 6);
    barLayout->setSpacing(8);
    auto *perspectives = new QButtonGroup(this);
    perspectives->setExclusive(true);
    // Used only inside this constructor, hence the capture by reference; the click handler
    // outlives it and copies the perspective. It listens to clicked, which setChecked() does not
    // emit, so rebuildModel() can set the buttons without writing the perspective back.
    const auto makePerspectiveButton = [&](const QString &text, TreePerspective perspective) {
        // A segment keeps room for its bolder checked text.
        auto *button = new SegmentButton(QIcon(), text, bar);
        button->setProperty("higSegment", true);
        perspectives->addButton(button);
        barLayout->addWidget(button);
        connect(button, &QPushButton::clicked, this,
                [this, perspective] { m_controller->setTreePerspective(perspective); });
        return button;
    };
    m_sourceA = makePerspectiveButton(QStringLiteral("Source A"), TreePerspective::SourceA);
    m_sourceB = makePerspectiveButton(QStringLiteral("Source B"), TreePerspective::SourceB);
    barLayout->addStretch();
    m_showUnique = new QCheckBox(QStringLiteral("Show Unique"), bar);
    barLayout->addWidget(m_showUnique);
    layout->addWidget(bar);

    auto *divider = new QFrame(this);
    divider->setProperty("higDivider", true);
    layout->addWidget(divider);

    m_tree = new QTreeView(this);
    m_tree->setObjectName(QStringLiteral("singleTree"));
    m_tree->setModel(m_model);
    m_tree->setAlternatingRowColors(true);
    // With equal row heights the view need not measure each row, which counts in large trees.
    m_tree->setUniformRowHeights(true);
    m_tree->setAnimated(true);
    setFolderColumnResizeModes(m_tree);
    layout->addWidget(m_tree, 1);

    connect(m_showUnique, &QCheckBox::toggled, m_controller, &AnalyzerController::setShowUniqueFolders);
    // The view gets its selection model from setModel(), so this must come after it, and a later
    // setModel() would leave the connection on the old one. An index without a node is not passed
    // on; the controller then keeps its selected node.
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &current) {
        if (std::shared_ptr<HierarchyTreeNode> node = m_model->nodeForIndex(current))
            m_controller->setSelectedTreeNode(node);
    });
    m_refresh = new RebuildWhenShown(this, [this] { rebuildModel(); });
    connect(m_controller, &AnalyzerController::resultsChanged, m_refresh, &RebuildWhenShown::request);
    connect(m_controller, &AnalyzerController::filtersChanged, m_refresh, &RebuildWhenShown::request);
    // A new layout also switches the dashboard's page, away from this view
    // or to it; which one is known once that has happened.
    connect(m_controller, &AnalyzerController::layoutChanged, m_refresh, &RebuildWhenShown::requestSoon);
    // Asks for the first fill, as results may already exist when the view is made.
    m_refresh->request();
}

void SingleTreeWidget::rebuildModel()
{
    const bool dual = m_controller->mode == AnalysisMode::DualVolume;
    m_sourceA->setVisible(dual);
    m_sourceB->setVisible(dual);
    // An exclusive group refuses to uncheck its checked button. Going from A to B, the first call
    // therefore does nothing and the second checks B, which unchecks A; going from B to A, the
    // first call does both.
    m_sourceA->setChecked(m_controller->treePerspective == TreePerspective::SourceA);
    m_sourceB->setChecked(m_controller->treePerspective == TreePerspective::SourceB);
    {
        // Without the blocker, toggled would send the controller's own value back to it in the
        // middle of a refresh.
        const QSignalBlocker blocker(m_showUnique);
        m_showUnique->setChecked(m_controller->showUniqueFolders);
    }
    m_model->setRootNode(m_controller->activeTreeRoot());
    if (m_model->rowCount() > 0) {
        // What expandToDepth(2) opens, the root and two levels below it, in
        // one layout pass instead of one per opened folder.
        QModelIndexList opened;
        // A std::function, because the lambda has to call itself by name. Parents are listed
        // before their children, and depth 2 is listed but not descended into: a root with 3
        // folders of 4 each gives 1 + 3 + 12 = 16 indexes.
        const std::function<void(const QModelIndex &, int)> collect = [&](const QModelIndex &index, int depth) {
            opened.append(index);
            if (depth == 2)
                return;
            for (int row = 0; row < m_model->rowCount(index); ++row)
                collect(m_model->index(row, 0, index), depth + 1);
        };
        collect(m_model->index(0, 0), 0);
        expandFolders(m_tree, opened);
    }
}

} // namespace qv::ui
