#pragma once

// Synthetic drags for the widget tests, delivered to the window as the
// platform delivers them: the window picks the widget under the pointer that
// accepts drops, so a widget that refuses drops never sees the drag.

#include <QApplication>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <QWindow>

#include <functional>

namespace uitest {

struct DragOutcome {
    bool enterAccepted = false;
    bool dropAccepted = false;
};

enum class DragEnd { Drop, Leave };

// Drags `data` over the centre of `target` and ends the drag. As on the
// screen, a drop follows only an accepted enter; a refused drag leaves again.
// `whileHovering` runs between the enter and the end.
inline DragOutcome dragOnto(QWidget *target, const QMimeData &data, DragEnd end = DragEnd::Drop,
                            const std::function<void()> &whileHovering = {})
{
    DragOutcome outcome;
    QWindow *window = target->window()->windowHandle();
    if (!window)
        return outcome;
    const QPoint position = target->mapTo(target->window(), target->rect().center());
    QDragEnterEvent enter(position, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &data, Qt::LeftButton,
                          Qt::NoModifier);
    enter.setAccepted(false);
    QApplication::sendEvent(window, &enter);
    outcome.enterAccepted = enter.isAccepted();
    if (whileHovering)
        whileHovering();
    if (outcome.enterAccepted && end == DragEnd::Drop) {
        QDropEvent drop(QPointF(position), enter.dropAction(), &data, Qt::LeftButton, Qt::NoModifier);
        drop.setAccepted(false);
        QApplication::sendEvent(window, &drop);
        outcome.dropAccepted = drop.isAccepted();
    } else {
        QDragLeaveEvent leave;
        QApplication::sendEvent(window, &leave);
    }
    return outcome;
}

inline DragOutcome dragUrlsOnto(QWidget *target, const QList<QUrl> &urls, DragEnd end = DragEnd::Drop,
                                const std::function<void()> &whileHovering = {})
{
    QMimeData data;
    data.setUrls(urls);
    return dragOnto(target, data, end, whileHovering);
}

} // namespace uitest
