#pragma once

// The keys of the main window's actions, for the actions themselves and for
// texts that name a key (shown with QKeySequence::NativeText, "Ctrl+R" here).

#include <QKeySequence>
#include <QList>

namespace qv::ui::shortcuts {

inline QKeySequence runAnalysis() { return QKeySequence(Qt::CTRL | Qt::Key_R); }
inline QKeySequence cancelAnalysis() { return QKeySequence(Qt::CTRL | Qt::Key_Period); }
inline QKeySequence exportReport() { return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E); }
// The standard Preferences key, which Linux does not bind, and Ctrl+, beside it.
inline QList<QKeySequence> settings()
{
    QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::Preferences);
    const QKeySequence comma(Qt::CTRL | Qt::Key_Comma);
    if (!keys.contains(comma))
        keys.append(comma);
    return keys;
}
// Ctrl+1 to Ctrl+5 for the five result views, in their enumeration order.
inline QKeySequence view(int number) { return QKeySequence(Qt::CTRL | (Qt::Key_1 + number - 1)); }

} // namespace qv::ui::shortcuts
