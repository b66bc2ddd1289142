#include "matchlistwidget.h"

#include "analyzercontroller.h"
#include "matchtexts.h"
#include "platform/platform.h"
#include "theme.h"

#include <QHash>
#include <QListWidget>
#include <QSignalBlocker>
#include <QUuid>
#include <QVBoxLayout>

namespace qv::ui {

namespace {

QString stagedActionSuffix(FolderActionChoice action)
{
    switch (action) {
    case FolderActionChoice::NoAction: return QString();
    case FolderActionChoice::KeepADeleteB: return QStringLiteral("  [Delete B]");
    case FolderActionChoice::KeepBDeleteA: return QStringLiteral("  [Delete A]");
    case FolderActionChoice::SyncAToB: return QStringLiteral("  [Update B]");
    case FolderActionChoice::SyncBToA: return QStringLiteral("  [Update A]");
    }
    return QStringLiteral("  [None]");
}

} // namespace

MatchListWidget::MatchListWidget(AnalyzerController *controller, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_list(new QListWidget(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_list->setObjectName(QStringLiteral("matchList"));
    m_list->setAlternatingRowColors(true);
    m_list->setUniformItemSizes(true);
    m_list->setSpacing(2);
    layout->addWidget(m_list);

    connect(m_list, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *current) {
        if (!current)
            return;
        const QString id = current->data(Qt::UserRole).toString();
        if (!id.isEmpty())
            m_controller->setSelectedMatchId(QUuid::fromString(id));
    });
    connect(m_controller, &AnalyzerController::resultsChanged, this, &MatchListWidget::rebuild);
    connect(m_controller, &AnalyzerController::filtersChanged, this, &MatchListWidget::rebuild);
    connect(m_controller, &AnalyzerController::plannedActionsChanged, this, &MatchListWidget::rebuild);
    rebuild();
}

void MatchListWidget::rebuild()
{
    const QUuid selected = m_controller->selectedMatchId;
    const QSignalBlocker blocker(m_list);
    m_list->clear();

    // Painted once per rebuild and shared by every row of one category.
    QHash<int, QIcon> categoryIcons;
    int currentRow = -1;
    const QList<FolderMatch> &matches = m_controller->filteredMatches();
    for (const FolderMatch &match : matches) {
        auto icon = categoryIcons.find(int(match.category));
        if (icon == categoryIcons.end())
            icon = categoryIcons.insert(int(match.category), Theme::symbolIcon(Theme::iconForCategory(match.category),
                                                                               Theme::colorForCategory(match.category),
                                                                               18));
        const QString text = QStringLiteral("%1 \u27F7 %2\n%3 \u00B7 %4 \u00B7 %5 files \u00B7 %6%7")
                                 .arg(match.folderA.name, match.folderB.name, matchCategoryLabel(match.category),
                                      similarityPercentText(match.similarityScore),
                                      QString::number(match.commonFilesCount),
                                      platform::formatFileSize(match.folderB.totalByteSize),
                                      stagedActionSuffix(m_controller->actionFor(match.id)));
        auto *item = new QListWidgetItem(*icon, text);
        item->setData(Qt::UserRole, match.id.toString());
        item->setSizeHint(QSize(0, 48));
        if (match.id == selected)
            currentRow = m_list->count();
        m_list->addItem(item);
    }
    if (currentRow >= 0)
        m_list->setCurrentRow(currentRow);
}

} // namespace qv::ui
