#pragma once

// The desktop program's one window: it owns the controller, lays the folder
// selection bar over the four pages (welcome, scanning overlay, results
// dashboard, failure page), offers the menus, the toolbar and the status
// line, and runs the open, save and export flows. What is enabled and which
// page shows follow from the controller's phase alone.

#include <QMainWindow>

class QAction;
class QLabel;
class QStackedWidget;

namespace qv {
class AnalyzerController;
}

namespace qv::ui {

class FolderSelectorBar;
class ResultsDashboard;
class ScanningOverlay;
class WelcomeWidget;

class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    // The pages of the stack, in index order.
    enum Page { WelcomePage = 0, ScanningPage = 1, DashboardPage = 2, FailurePage = 3 };

    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

public slots:
    void syncState();
    void openSavedSession();
    void saveSession();
    void exportMarkdownReport();
    void openSettings();
    void showAbout();

protected:
    void changeEvent(QEvent *event) override;

private:
    void setupMenusAndToolbar();
    QWidget *buildFailurePage();
    void reapplyTheme();

    AnalyzerController *controller = nullptr;
    FolderSelectorBar *selectorBar = nullptr;
    QStackedWidget *pageStack = nullptr;
    WelcomeWidget *welcomePage = nullptr;
    ScanningOverlay *scanningOverlay = nullptr;
    ResultsDashboard *dashboard = nullptr;
    QLabel *errorLabel = nullptr;
    QAction *openAction = nullptr;
    QAction *saveAction = nullptr;
    QAction *exportAction = nullptr;
    QAction *runAction = nullptr;
    QAction *cancelAction = nullptr;
    QAction *settingsAction = nullptr;
    QLabel *statusLabel = nullptr;
    // Installing the style sheet sends palette events of its own.
    bool reapplyingTheme = false;
};

} // namespace qv::ui
