#pragma once

// Page 2 of the main window: the results. Five stat cards that summarise the
// analysis and double as category and scope filters, a filter bar (the five
// result views, search, sort order, category pills, scope) and a stack with
// the result views. Every control writes into the controller; the cards,
// pills and page follow the controller's signals, and each view listens to
// the controller itself.

#include "analysisrecords.h"
#include "controllerrecords.h"
#include "symbolicon.h"

#include <QList>
#include <QWidget>

#include <optional>
#include <utility>

class QButtonGroup;
class QComboBox;
class QFrame;
class QLineEdit;
class QPushButton;
class QSplitter;
class QStackedWidget;

namespace qv {
class AnalyzerController;
}

namespace qv::ui {

class StatCard;

class ResultsDashboard : public QWidget {
    Q_OBJECT

public:
    ResultsDashboard(AnalyzerController *controller, QWidget *parent = nullptr);

    // Puts the keyboard focus into the search field with its text selected;
    // the window's "Find in Results…" calls it whatever page is showing.
    void focusSearch();
    // Clears the category filter when it is `category`, else sets it.
    void toggleCategoryCard(MatchCategory category);

public slots:
    void refreshSummaryAndFilters();
    void syncLayoutMode();

private:
    QWidget *buildStatCardRow();
    QFrame *buildFilterBar();
    QPushButton *makeLayoutSegment(const QString &text, SymbolIcon icon, ViewLayoutMode mode, QWidget *parent);
    QPushButton *makeCategoryPill(const QString &text, std::optional<MatchCategory> category, QWidget *parent);
    void toggleInternalCard();

    // The pages of the stack, in index order; page n + 1 shows layout mode n.
    QWidget *buildEmptyStatePage();
    QWidget *buildDualTreePage();
    QWidget *buildDecisionStudioPage();
    QWidget *buildLinkedTreePage();
    QWidget *buildSingleTreePage();
    QWidget *buildMatchListPage();
    // The inspector beside the linked tree, the single tree and the match list.
    QWidget *makeDetailInspector();
    // `view` and a detail inspector side by side in a splitter, neither collapsible.
    QSplitter *besideInspector(QWidget *view, int viewWidth, int inspectorWidth);

    AnalyzerController *controller = nullptr;
    StatCard *exactCard = nullptr;
    StatCard *supersetBCard = nullptr;
    StatCard *supersetACard = nullptr;
    StatCard *divergedCard = nullptr;
    StatCard *internalCard = nullptr;
    QWidget *statCardRow = nullptr;
    QButtonGroup *layoutGroup = nullptr;
    QList<QPushButton *> layoutSegments; // indexed by ViewLayoutMode
    QLineEdit *searchBox = nullptr;
    QComboBox *sortBox = nullptr;
    QButtonGroup *pillGroup = nullptr;
    QList<std::pair<QPushButton *, std::optional<MatchCategory>>> categoryPills;
    QComboBox *scopeBox = nullptr;
    QStackedWidget *pageStack = nullptr;
};

} // namespace qv::ui
