#pragma once

// The few desktop touches that Qt does not cover: the file manager, the
// main window's native styling, and the system accent colour. GUI thread
// only; none blocks and none reports failure.

#include <QColor>
#include <QString>

class QMainWindow;
class QWidget;

namespace qv::platform {

// Shows `path` selected in a file-manager window; an empty path does nothing.
void revealInFileManager(const QString &path);
// The file manager's name for button texts such as "Reveal in %1".
QString fileManagerDisplayName();
void polishMainWindow(QMainWindow *window);
// Lets `widget` paint its own background; a null widget is ignored.
void applySidebarMaterial(QWidget *widget);
// The user's accent colour: the palette's highlight, else #007AFF without an application.
QColor systemAccentColor();

} // namespace qv::platform
