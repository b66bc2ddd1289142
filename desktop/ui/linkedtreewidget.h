#pragma once

// The linked-tree layout: one row per A folder of the filtered matches with
// its matches below it. A row selects its match; a folder row selects the
// folder's first match.

#include <QWidget>

class QTreeWidget;

namespace qv {
class AnalyzerController;
}

namespace qv::ui {

class RebuildWhenShown;

class LinkedTreeWidget : public QWidget {
    Q_OBJECT

public:
    LinkedTreeWidget(AnalyzerController *controller, QWidget *parent = nullptr);

public slots:
    void rebuild();

private:
    AnalyzerController *m_controller;
    QTreeWidget *m_tree;
    RebuildWhenShown *m_refresh = nullptr;
};

} // namespace qv::ui
