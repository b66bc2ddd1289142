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
    // request() once the events now pending have run: for a change that may
    // also switch the page the view is on, so that a view about to be hidden
    // is not rebuilt for nothing. Requests made meanwhile are merged.
    void requestSoon();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuildNow();

    QWidget *m_view;
    std::function<void()> m_rebuild;
    bool m_stale = false;
    bool m_requested = false;
};

} // namespace qv::ui
