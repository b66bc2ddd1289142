#pragma once

// Rebuilds a result view when it is on screen and leaves it stale while it is
// not: the dashboard keeps all five layouts, and rebuilding the four hidden
// ones on every keystroke in the search field cost far more than the one the
// user looks at. A stale view rebuilds as soon as it is shown again, before
// it is painted.

#include <QObject>

#include <functional>

class QWidget;

namespace qv::ui {

class RebuildWhenShown : public QObject {
public:
    // Watches `view` (and is its child); `rebuild` brings it up to date.
    RebuildWhenShown(QWidget *view, std::function<void()> rebuild);

    // Rebuilds now when the view shows with its window (whether or not the
    // window is shown yet); otherwise at the view's next show.
    void request();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_view;
    std::function<void()> m_rebuild;
    bool m_stale = false;
};

} // namespace qv::ui
