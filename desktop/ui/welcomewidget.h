#pragma once

// Page 0 of the main window, shown before any result exists: the product
// headline, what it does, three feature cards, this machine's hardware
// profile and how to begin. Built once; it never changes afterwards.

#include <QWidget>

namespace qv::ui {

class WelcomeWidget : public QWidget {
    Q_OBJECT

public:
    explicit WelcomeWidget(QWidget *parent = nullptr);
};

} // namespace qv::ui
