#pragma once

// The match-list layout: the filtered matches as two-line rows, each with
// its category, similarity, size and the action staged for it.

#include <QWidget>

class QListWidget;

namespace qv {
class AnalyzerController;
}

namespace qv::ui {

class RebuildWhenShown;

class MatchListWidget : public QWidget {
    Q_OBJECT

public:
    MatchListWidget(AnalyzerController *controller, QWidget *parent = nullptr);

public slots:
    void rebuild();

private:
    AnalyzerController *m_controller;
    QListWidget *m_list;
    RebuildWhenShown *m_refresh = nullptr;
};

} // namespace qv::ui
