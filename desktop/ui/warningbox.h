#pragma once

// The one way the desktop program shows a failure: a modal warning box with a
// single OK button, parented to `parent`. The text is shown as plain text, so
// a path or system message that looks like markup is shown as it is.

#include <QString>

class QWidget;

namespace qv::ui {

void showWarning(QWidget *parent, const QString &title, const QString &text);

} // namespace qv::ui
