/*
 * Sets up a tree view on the folder model and opens many folders in it at once. The column set-up
 * leaves a helper object behind, owned by the view, which watches the viewport's width and the
 * other columns' widths and switches the Folder column between stretching and a fixed starting
 * width. The view needs its five-column model before the column set-up runs, since resize modes
 * are set on existing header sections.
 */
#include "foldertreeviews.h"

#include "foldertreemodel.h"

#include <QHeaderView>
#include <QEvent>
#include <QTreeView>

namespace qv::ui {

namespace {

// Lets the Folder column stretch while the other columns leave it at least
// kFolderColumnFloor pixels, and else holds it at that width.
class FolderColumnFloor : public QObject {
public:
    explicit FolderColumnFloor(QTreeView *view) : QObject(view), m_view(view), m_viewport(view->viewport())
    {
        m_viewport->installEventFilter(this);
        connect(view->header(), &QHeaderView::sectionResized, this, [this](int section) {
            if (section != FolderTreeModel::FolderColumn)
                adjust();
        });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The viewport also reports its own destruction, when the view is
        // half gone already: only a resize asks anything of the view.
        if (event->type() == QEvent::Resize && watched == m_viewport)
            adjust();
        return QObject::eventFilter(watched, event);
    }

private:
    // With a 440-pixel viewport and 370 pixels in the other columns, 70 are left, so Folder
    // becomes Interactive at 200 and the view scrolls; with 240 in the others, exactly 200 are
    // left and Folder stretches.
    void adjust()
    {
        // Changing the mode or width below can make the header report resized sections again,
        // which would call back in here halfway through.
        if (m_adjusting)
            return;
        m_adjusting = true;
        QHeaderView *header = m_view->header();
        int others = 0;
        for (int section = 0; section < header->count(); ++section) {
            if (section != FolderTreeModel::FolderColumn && !header->isSectionHidden(section))
                others += header->sectionSize(section);
        }
        const bool roomy = m_viewport->width() - others >= kFolderColumnFloor;
        const auto mode = roomy ? QHeaderView::Stretch : QHeaderView::Interactive;
        // Acts only when the mode flips, so a width the user drags while Folder is Interactive
        // survives later resizes.
        if (header->sectionResizeMode(FolderTreeModel::FolderColumn) != mode) {
            header->setSectionResizeMode(FolderTreeModel::FolderColumn, mode);
            if (!roomy)
                header->resizeSection(FolderTreeModel::FolderColumn, kFolderColumnFloor);
        }
        m_adjusting = false;
    }

    QTreeView *m_view;
    QWidget *m_viewport;
    bool m_adjusting = false;
};

} // namespace

void setFolderColumnResizeModes(QTreeView *view)
{
    QHeaderView *header = view->header();
    header->setSectionResizeMode(FolderTreeModel::FolderColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(FolderTreeModel::StatusColumn, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(FolderTreeModel::CounterpartColumn, QHeaderView::Interactive);
    header->setSectionResizeMode(FolderTreeModel::FilesColumn, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(FolderTreeModel::SizeColumn, QHeaderView::ResizeToContents);
    header->setResizeContentsPrecision(kMeasuredContentRows);
    header->setStretchLastSection(false);
    // The view owns the helper through its parent link. Each call adds another one, so call this
    // once per view.
    new FolderColumnFloor(view);
}

void configureFolderTreeView(QTreeView *view)
{
    view->setAlternatingRowColors(true);
    view->setUniformRowHeights(true);
    view->setAnimated(true);
    view->setExpandsOnDoubleClick(true);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    setFolderColumnResizeModes(view);
    view->setColumnWidth(FolderTreeModel::CounterpartColumn, 150);
}

void expandFolders(QTreeView *view, const QModelIndexList &parentsFirst)
{
    if (parentsFirst.isEmpty())
        return;
    // Restored at the end, so a view that was not animated stays that way.
    const bool animated = view->isAnimated();
    view->setAnimated(false);
    view->collapse(parentsFirst.first());
    // For root, a, a/b the order is a/b, a, root: each folder opens while one above it is still
    // closed, and only the last step shows rows.
    for (auto index = parentsFirst.crbegin(); index != parentsFirst.crend(); ++index)
        view->expand(*index);
    view->setAnimated(animated);
}

} // namespace qv::ui
