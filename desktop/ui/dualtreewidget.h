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
    // Counts rebuilds and expand or collapse clicks: a rebuild's deferred
    // opening of the matched chains only happens while it is the last.
    quint64 m_expandGeneration = 0;
};

} // namespace qv::ui
