#include "rebuildwhenshown.h"

#include <QEvent>
#include <QWidget>

namespace qv::ui {

namespace {

// Whether `view` shows as soon as its window does: no widget between them,
// the view included, is hidden (a page that is not showing is). The window's
// own state does not count, so a view in a window not shown yet is built.
bool showsWithItsWindow(const QWidget *view)
{
    for (const QWidget *widget = view; widget && !widget->isWindow(); widget = widget->parentWidget()) {
        if (widget->isHidden())
            return false;
    }
    return true;
}

} // namespace

RebuildWhenShown::RebuildWhenShown(QWidget *view, std::function<void()> rebuild)
    : QObject(view), m_view(view), m_rebuild(std::move(rebuild))
{
    view->installEventFilter(this);
}

void RebuildWhenShown::request()
{
    if (!showsWithItsWindow(m_view)) {
        m_stale = true;
        return;
    }
    rebuildNow();
}

void RebuildWhenShown::rebuildNow()
{
    m_stale = false;
    m_requested = false;
    m_rebuild();
}

void RebuildWhenShown::requestSoon()
{
    if (m_requested)
        return;
    m_requested = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // A rebuild since (at a show, say) has answered it already.
            if (!m_requested)
                return;
            m_requested = false;
            request();
        },
        Qt::QueuedConnection);
}

bool RebuildWhenShown::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && event->type() == QEvent::Show && m_stale)
        rebuildNow();
    return QObject::eventFilter(watched, event);
}

} // namespace qv::ui
