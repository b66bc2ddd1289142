#pragma once

// Page 2 of the main window: the results. For now a plain page: the stat
// cards, the filters, the search field and the five result views come with
// the dashboard's own widgets, which update themselves from the controller.

#include <QWidget>

namespace qv {
class AnalyzerController;
}

namespace qv::ui {

class ResultsDashboard : public QWidget {
    Q_OBJECT

public:
    ResultsDashboard(AnalyzerController *controller, QWidget *parent = nullptr);

    // Puts the keyboard focus into the search field with its text selected;
    // the window's "Find in Results…" calls it whatever page is showing.
    void focusSearch();

private:
    [[maybe_unused]] AnalyzerController *m_controller;
};

} // namespace qv::ui
