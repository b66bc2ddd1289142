/*
 * Shows a warning and waits in a nested event loop until the user closes it.
 */
#include "warningbox.h"

#include <QMessageBox>

namespace qv::ui {

void showWarning(QWidget *parent, const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace qv::ui
