#pragma once

// Page 0 of the main window, shown before any result exists. For now a plain
// page: the heading, the stat cards and the hints come with the welcome page.

#include <QWidget>

namespace qv::ui {

class WelcomeWidget : public QWidget {
    Q_OBJECT

public:
    explicit WelcomeWidget(QWidget *parent = nullptr);
};

} // namespace qv::ui
