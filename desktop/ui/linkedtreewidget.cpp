#include "linkedtreewidget.h"

#include "analyzercontroller.h"
#include "matchtexts.h"
#include "platform/platform.h"
#include "theme.h"

#include <QHash>
#include <QHeaderView>
#include <QTreeWidget>
#include <QUuid>
#include <QVBoxLayout>

namespace qv::ui {

namespace {

constexpr Qt::Alignment kRightAligned = Qt::AlignRight | Qt::AlignVCenter;

QString folderLabel(const FolderNode &folder)
{
    return folder.relativePathFromRoot.isEmpty() ? folder.name : folder.relativePathFromRoot;
}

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
    m_tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_tree->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_tree->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    layout->addWidget(m_tree);

    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *current) {
        if (!current)
            return;
        const QString id = current->data(0, Qt::UserRole).toString();
        if (!id.isEmpty())
            m_controller->setSelectedMatchId(QUuid::fromString(id));
    });
    connect(m_controller, &AnalyzerController::resultsChanged, this, &LinkedTreeWidget::rebuild);
    connect(m_controller, &AnalyzerController::filtersChanged, this, &LinkedTreeWidget::rebuild);
    rebuild();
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
    QList<QTreeWidgetItem *> groupItems;
    groupItems.reserve(groups.size());
    for (const LinkedFolderGroup &group : groups) {
        auto *groupItem = new QTreeWidgetItem;
        groupItem->setText(0, folderLabel(group.anchor));
        groupItem->setIcon(0, folderIcon);
        groupItem->setData(0, Qt::UserRole, group.matches.first().id.toString());
        groupItem->setText(1, QStringLiteral("%1 linked match%2")
                                  .arg(QString::number(group.matches.size()),
                                       group.matches.size() == 1 ? QString() : QStringLiteral("es")));
        groupItem->setText(2, platform::formatFileSize(group.anchor.totalByteSize));
        groupItem->setTextAlignment(2, kRightAligned);

        for (const FolderMatch &match : group.matches) {
            auto *matchItem = new QTreeWidgetItem(groupItem);
            matchItem->setText(0, QStringLiteral("\u27F7  ") + folderLabel(match.folderB));
            matchItem->setIcon(0, iconFor(match.category));
            matchItem->setData(0, Qt::UserRole, match.id.toString());
            matchItem->setText(1, QStringLiteral("%1 \u00B7 %2")
                                      .arg(matchCategoryLabel(match.category),
                                           similarityPercentText(match.similarityScore)));
            matchItem->setForeground(1, QBrush(Theme::colorForCategory(match.category)));
            matchItem->setText(2, platform::formatFileSize(match.folderB.totalByteSize));
            matchItem->setTextAlignment(2, kRightAligned);
        }
        groupItems.append(groupItem);
    }
    // All rows go in at once, and every group is opened in one pass: only
    // group rows have children, so this opens exactly the group rows.
    m_tree->addTopLevelItems(groupItems);
    m_tree->expandAll();
}

} // namespace qv::ui
