#include "folderdropcard.h"

#include "pageparts.h"
#include "stylesheettext.h"
#include "theme.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace qv::ui {

namespace {

const QString kPathPlaceholder = QStringLiteral("Drop folder or click Choose…");
const QString kNoFolder = QStringLiteral("No folder selected");

// The first URL of a drag that names an existing local folder, else empty;
// files and remote links never qualify.
QString firstLocalFolder(const QMimeData *data)
{
    if (!data || !data->hasUrls())
        return {};
    const QList<QUrl> urls = data->urls();
    for (const QUrl &url : urls) {
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        if (QFileInfo(path).isDir())
            return path;
    }
    return {};
}

} // namespace

FolderDropCard::FolderDropCard(const QString &title, const QColor &color, QWidget *parent)
    : QFrame(parent), color(color)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAcceptDrops(true);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 10, 8);
    row->setSpacing(10);

    row->addWidget(makeIconLabel(SymbolIcon::Folder, color, 22, this));

    auto *column = new QVBoxLayout;
    column->setSpacing(1);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    titleLabel = new QLabel(title, this);
    titleLabel->setObjectName(QStringLiteral("titleLabel"));
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setFont(Theme::captionFont());
    titleLabel->setStyleSheet(QStringLiteral("color: %1; font-weight: 700;").arg(color.name()));
    titleRow->addWidget(titleLabel);
    pathLabel = new QLabel(kPathPlaceholder, this);
    pathLabel->setObjectName(QStringLiteral("pathLabel"));
    pathLabel->setTextFormat(Qt::PlainText);
    pathLabel->setFont(Theme::subheadlineFont());
    // A long name or path is cut off at the card's edge (the tool tip has it
    // whole) rather than widening the card, the bar and the window.
    pathLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    titleRow->addWidget(pathLabel, 1);
    column->addLayout(titleRow);
    detailLabel = new QLabel(kNoFolder, this);
    detailLabel->setObjectName(QStringLiteral("detailLabel"));
    detailLabel->setTextFormat(Qt::PlainText);
    detailLabel->setFont(Theme::captionFont());
    detailLabel->setStyleSheet(secondaryTextStyle());
    detailLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column->addWidget(detailLabel);
    row->addLayout(column, 1);

    chooseButton = new QPushButton(QStringLiteral("Choose…"), this);
    chooseButton->setObjectName(QStringLiteral("chooseButton"));
    chooseButton->setCursor(Qt::PointingHandCursor);
    connect(chooseButton, &QPushButton::clicked, this, &FolderDropCard::browseRequested);
    row->addWidget(chooseButton);

    updateBorder(false);
}

void FolderDropCard::setPath(const QString &path)
{
    if (path.isEmpty()) {
        pathLabel->setText(kPathPlaceholder);
        detailLabel->setText(kNoFolder);
        setToolTip(QString());
        return;
    }
    // The root of the file system, or a path ending in a separator, has no last component.
    const QString name = QFileInfo(path).fileName();
    pathLabel->setText(name.isEmpty() ? path : name);
    detailLabel->setText(path);
    setToolTip(path);
}

void FolderDropCard::setTitle(const QString &title)
{
    titleLabel->setText(title);
}

void FolderDropCard::setEnabledForSelection(bool enabled)
{
    chooseButton->setEnabled(enabled);
    setAcceptDrops(enabled);
}

void FolderDropCard::updateBorder(bool hover)
{
    // Read from the theme each time, so a border drawn after an appearance switch has its colours.
    const QString declarations =
        hover ? QStringLiteral("background-color: %1; border: 2px dashed %2; border-radius: 10px;")
                    .arg(Theme::cardBackground().name(), color.name())
              : QStringLiteral("background-color: %1; border: 1px solid %2; border-radius: 10px;")
                    .arg(Theme::cardBackground().name(), rgbaText(Theme::hairlineBorder()));
    setStyleSheet(QStringLiteral("%1 { %2 }").arg(typeSelector(staticMetaObject), declarations));
}

void FolderDropCard::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (chooseButton->isEnabled())
        emit browseRequested();
    QFrame::mouseDoubleClickEvent(event);
}

void FolderDropCard::dragEnterEvent(QDragEnterEvent *event)
{
    // Left unaccepted, the drag shows as refused and no drop follows.
    if (!firstLocalFolder(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
        updateBorder(true);
    }
}

void FolderDropCard::dragLeaveEvent(QDragLeaveEvent *)
{
    updateBorder(false);
}

void FolderDropCard::dropEvent(QDropEvent *event)
{
    updateBorder(false);
    const QString folder = firstLocalFolder(event->mimeData());
    if (folder.isEmpty())
        return;
    emit pathDropped(folder);
    event->acceptProposedAction();
}

} // namespace qv::ui
