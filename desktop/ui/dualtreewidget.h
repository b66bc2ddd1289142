#pragma once

// The dual-tree layout: the Source A and Source B hierarchies side by side
// above the detail comparison. Selecting a matched folder in one tree also
// selects its counterpart: in the other tree for a cross-volume match, in the
// same tree for an internal one; the controller keeps the folder clicked.

#include <QModelIndexList>
#include <QString>
#include <QWidget>

class QCheckBox;
class QLabel;
class QTimer;
class QTreeView;

namespace qv {
class AnalyzerController;
}

namespace qv::ui {

class DetailComparisonWidget;
class FolderTreeModel;
class RebuildWhenShown;

class DualTreeWidget : public QWidget {
    Q_OBJECT

public:
    DualTreeWidget(AnalyzerController *controller, QWidget *parent = nullptr);

public slots:
    void rebuildModels();
    void onTreeASelected(const QModelIndex &current);
    void onTreeBSelected(const QModelIndex &current);
    // Opens every chain of folders that contain matches down to the matched
    // folders, which stay closed; the roots are always open. A rebuild opens
    // them so too, in the next turns of the event loop.
    void expandMatched();
    void collapseAll();

private:
    QWidget *makeTreePane(QLabel *&label, QTreeView *&view, FolderTreeModel *model, const QString &title,
                          const QColor &color);
    static void openRoot(QTreeView *view, FolderTreeModel *model);
    // Takes the next step of opening the matched chains after a rebuild.
    void openPendingChains();
    void stopPendingChains();
    void highlightCounterpartInTree(QTreeView *view, FolderTreeModel *model, const QString &relativePath);

    AnalyzerController *m_controller;
    FolderTreeModel *m_modelA;
    FolderTreeModel *m_modelB;
    QTreeView *m_treeA = nullptr;
    QTreeView *m_treeB = nullptr;
    QLabel *m_labelA = nullptr;
    QLabel *m_labelB = nullptr;
    QCheckBox *m_showUnique = nullptr;
    DetailComparisonWidget *m_detail = nullptr;
    RebuildWhenShown *m_refresh = nullptr;
    // Set while this widget moves a tree's current row itself, so that the
    // move is not taken for the user's selection.
    bool syncingSelection = false;
    // The steps of opening the matched chains after a rebuild, one per turn.
    enum class ChainStep { FindA, OpenA, FindB, OpenB, Done };
    // Starts each step.
    QTimer *m_openChains = nullptr;
    // The next step; an expand or collapse click ends the opening.
    ChainStep m_chainStep = ChainStep::Done;
    // The chains found by a Find step for the Open step after it. Every
    // change of the models comes through a rebuild, which starts over.
    QModelIndexList m_foundChains;
};

} // namespace qv::ui
