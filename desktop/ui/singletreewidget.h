#pragma once

// The single-tree layout: one side's hierarchy, the side the controller's
// tree perspective names (always Source A in single-volume mode).

#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QPushButton;
class QTreeView;

namespace qv {
class AnalyzerController;
}

namespace qv::ui {

class FolderTreeModel;
class RebuildWhenShown;

class SingleTreeWidget : public QWidget {
    Q_OBJECT

public:
    SingleTreeWidget(AnalyzerController *controller, QWidget *parent = nullptr);

public slots:
    void rebuildModel();

private:
    AnalyzerController *m_controller;
    FolderTreeModel *m_model;
    QTreeView *m_tree = nullptr;
    QPushButton *m_sourceA = nullptr;
    QPushButton *m_sourceB = nullptr;
    QCheckBox *m_showUnique = nullptr;
    RebuildWhenShown *m_refresh = nullptr;
};

} // namespace qv::ui
