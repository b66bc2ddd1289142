#pragma once

// The drop target and picker of one side in the folder selection bar: its
// title, the chosen folder's name and full path, and a "Choose…" button. A
// folder arrives by the button, a double click on the card, or a drop of a
// local folder from the file manager; the card only reports it, the bar
// hands it to the controller.

#include <QColor>
#include <QFrame>
#include <QString>

class QLabel;
class QPushButton;

namespace qv::ui {

class FolderDropCard : public QFrame {
    Q_OBJECT

public:
    FolderDropCard(const QString &title, const QColor &color, QWidget *parent = nullptr);

    // The folder's name with its full path below; an empty path shows the placeholders.
    void setPath(const QString &path);
    void setTitle(const QString &title);
    // Turns the Choose button and drop acceptance on or off together.
    void setEnabledForSelection(bool enabled);
    // The dashed border in the card's colour while a folder hovers, else the hairline.
    void updateBorder(bool hover);

signals:
    void browseRequested();
    void pathDropped(const QString &path);

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    const QColor color;
    QLabel *titleLabel = nullptr;
    QLabel *pathLabel = nullptr;
    QLabel *detailLabel = nullptr;
    QPushButton *chooseButton = nullptr;
};

} // namespace qv::ui
