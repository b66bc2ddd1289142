#include "linkedtreewidget.h"

#include "analyzercontroller.h"
#include "foldertreeviews.h"
#include "matchtexts.h"
#include "platform/platform.h"
#include "rebuildwhenshown.h"
#include "theme.h"

#include <QHash>
#include <QHeaderView>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QUuid>
#include <QVBoxLayout>

namespace qv::ui {

namespace {

constexpr int kRightAligned = Qt::AlignRight | Qt::AlignVCenter;

QString folderLabel(const FolderNode &folder)
{
    return folder.relativePathFromRoot.isEmpty() ? folder.name : folder.relativePathFromRoot;
}

// One row of the tree: a group's A folder, or one of its matches. A group
// holds up to tens of thousands of rows, so a row keeps only the few values
// it shows and writes its texts when the view asks for them, instead of
// storing every text, icon and colour as item data.
class LinkedRow : public QTreeWidgetItem {
public:
    // The row of a group whose first match is `firstMatch`.
    LinkedRow(const LinkedFolderGroup &group, const QIcon &icon)
        : QTreeWidgetItem(UserType),
          m_label(folderLabel(group.anchor)),
          m_matchId(group.matches.first().id),
          m_size(group.anchor.totalByteSize),
          m_icon(icon),
          m_matchCount(int(group.matches.size()))
    {
    }

    // The row of `match` below its group's row.
    LinkedRow(QTreeWidgetItem *groupRow, const FolderMatch &match, const QIcon &icon)
        : QTreeWidgetItem(groupRow, UserType),
          m_label(folderLabel(match.folderB)),
          m_matchId(match.id),
          m_size(match.folderB.totalByteSize),
          m_icon(icon),
          m_category(match.category),
          m_similarity(match.similarityScore)
    {
    }

    QVariant data(int column, int role) const override
    {
        const bool groupRow = m_matchCount > 0;
        switch (role) {
        case Qt::DisplayRole:
            if (column == 0)
                return groupRow ? m_label : QStringLiteral("\u27F7  ") + m_label;
            if (column == 1)
                return groupRow ? QStringLiteral("%1 linked match%2")
                                      .arg(QString::number(m_matchCount),
                                           m_matchCount == 1 ? QString() : QStringLiteral("es"))
                                : QStringLiteral("%1 \u00B7 %2")
                                      .arg(matchCategoryLabel(m_category), similarityPercentText(m_similarity));
            if (column == 2)
                return platform::formatFileSize(m_size);
            break;
        case Qt::DecorationRole:
            if (column == 0)
                return m_icon;
            break;
        case Qt::UserRole:
            if (column == 0)
                return m_matchId.toString();
            break;
        case Qt::TextAlignmentRole:
            if (column == 2)
                return kRightAligned;
            break;
        case Qt::ForegroundRole:
            if (column == 1 && !groupRow)
                return QBrush(Theme::colorForCategory(m_category));
            break;
        default: break;
        }
        return QTreeWidgetItem::data(column, role);
    }

private:
    QString m_label;
    QUuid m_matchId;
    qint64 m_size = 0;
    QIcon m_icon;
    // Above 0 for a group's row.
    int m_matchCount = 0;
    MatchCategory m_category = MatchCategory::ExactDuplicate;
    double m_similarity = 0.0;
};

} // namespace

LinkedTreeWidget::LinkedTreeWidget(AnalyzerController *controller, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_tree(new QTreeWidget(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_tree->setObjectName(QStringLiteral("linkedTree"));
    m_tree->setHeaderLabels(
        {QStringLiteral("Source Folder / Linked Counterpart"), QStringLiteral("Relation"), QStringLiteral("Size")});
    m_tree->setAlternatingRowColors(true);
    m_tree->setUniformRowHeights(true);
    m_tree->setAnimated(true);
    // Relative paths are told apart by their ends.
    m_tree->setTextElideMode(Qt::ElideMiddle);
    m_tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_tree->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_tree->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    // Else Size, the last column, takes a share of the width that the paths need.
    m_tree->header()->setStretchLastSection(false);
    m_tree->header()->setResizeContentsPrecision(kMeasuredContentRows);
    layout->addWidget(m_tree);

    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *current) {
        if (!current)
            return;
        const QString id = current->data(0, Qt::UserRole).toString();
        if (!id.isEmpty())
            m_controller->setSelectedMatchId(QUuid::fromString(id));
    });
    m_refresh = new RebuildWhenShown(this, [this] { rebuild(); });
    connect(m_controller, &AnalyzerController::resultsChanged, m_refresh, &RebuildWhenShown::request);
    connect(m_controller, &AnalyzerController::filtersChanged, m_refresh, &RebuildWhenShown::request);
    m_refresh->request();
}

void LinkedTreeWidget::rebuild()
{
    m_tree->clear();

    // Painted once per rebuild and shared by every row of one category.
    const QIcon folderIcon = Theme::symbolIcon(SymbolIcon::FolderFilled, Theme::purple(), 16);
    QHash<int, QIcon> categoryIcons;
    const auto iconFor = [&categoryIcons](MatchCategory category) {
        auto found = categoryIcons.find(int(category));
        if (found == categoryIcons.end())
            found = categoryIcons.insert(int(category), Theme::symbolIcon(Theme::iconForCategory(category),
                                                                          Theme::colorForCategory(category), 15));
        return *found;
    };

    const QList<LinkedFolderGroup> &groups = m_controller->linkedFolderGroups();
    QList<QTreeWidgetItem *> groupRows;
    groupRows.reserve(groups.size());
    for (const LinkedFolderGroup &group : groups) {
        auto *groupRow = new LinkedRow(group, folderIcon);
        for (const FolderMatch &match : group.matches)
            new LinkedRow(groupRow, match, iconFor(match.category));
        groupRows.append(groupRow);
    }
    // All rows go in at once, and every group is opened in one pass: only
    // group rows have children, so this opens exactly the group rows. No one
    // listens for a row being opened, and telling no one of every one of
    // tens of thousands of groups took a tenth of the rebuild.
    m_tree->addTopLevelItems(groupRows);
    const QSignalBlocker quiet(m_tree);
    m_tree->expandAll();
}

} // namespace qv::ui
