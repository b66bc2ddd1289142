/*
 * Shows the controller's filtered matches as a list and hands the row the user picks back to the
 * controller as the selected match. Change signals go through a RebuildWhenShown, which runs
 * rebuild() at once while the widget shows with its window and otherwise at its next show. A
 * rebuild throws the rows away and makes new ones, with the list's signals blocked so that filling
 * it does not touch the selection. Rows write their texts on demand in data().
 */
#include "matchlistwidget.h"

#include "analyzercontroller.h"
#include "matchtexts.h"
#include "platform/platform.h"
#include "rebuildwhenshown.h"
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

// One match of the list. The list holds every filtered match, so a row keeps
// only the few values it shows and writes its text when the view asks for
// it, instead of storing text, icon, id and size as item data.
class MatchRow : public QListWidgetItem {
public:
    MatchRow(const FolderMatch &match, FolderActionChoice action, const QIcon &icon)
        : QListWidgetItem(nullptr, UserType),
          m_nameA(match.folderA.name),
          m_nameB(match.folderB.name),
          m_id(match.id),
          m_sizeB(match.folderB.totalByteSize),
          m_icon(icon),
          m_similarity(match.similarityScore),
          m_commonFiles(match.commonFilesCount),
          m_category(match.category),
          m_action(action)
    {
    }

    QVariant data(int role) const override
    {
        switch (role) {
        case Qt::DisplayRole:
            // All texts go into one arg() call, which fills the places in a single pass: a folder
            // name that itself holds "%3" stays as it is, where chained calls would replace it.
            return QStringLiteral("%1 \u27F7 %2\n%3 \u00B7 %4 \u00B7 %5 files \u00B7 %6%7")
                .arg(m_nameA, m_nameB, matchCategoryLabel(m_category), similarityPercentText(m_similarity),
                     QString::number(m_commonFiles), platform::formatFileSize(m_sizeB), stagedActionSuffix(m_action));
        case Qt::DecorationRole: return m_icon;
        case Qt::UserRole: return m_id.toString();
        // Every row gives the same height, as setUniformItemSizes(true) requires: the view may
        // measure one row and use the result for all.
        case Qt::SizeHintRole: return QSize(0, 48);
        default: break;
        }
        return QListWidgetItem::data(role);
    }

private:
    QString m_nameA;
    QString m_nameB;
    QUuid m_id;
    qint64 m_sizeB = 0;
    QIcon m_icon;
    double m_similarity = 0.0;
    int m_commonFiles = 0;
    MatchCategory m_category = MatchCategory::ExactDuplicate;
    FolderActionChoice m_action = FolderActionChoice::NoAction;
};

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
    m_refresh = new RebuildWhenShown(this, [this] { rebuild(); });
    connect(m_controller, &AnalyzerController::resultsChanged, m_refresh, &RebuildWhenShown::request);
    connect(m_controller, &AnalyzerController::filtersChanged, m_refresh, &RebuildWhenShown::request);
    connect(m_controller, &AnalyzerController::plannedActionsChanged, m_refresh, &RebuildWhenShown::request);
    // Fills the list for the first time. A widget made without a parent counts as its own window,
    // so the request then rebuilds right away instead of waiting for a show.
    m_refresh->request();
}

void MatchListWidget::rebuild()
{
    const QUuid selected = m_controller->selectedMatchId;
    // Clearing the list and setting the current row would otherwise emit currentItemChanged and
    // write a selection back to the controller in the middle of the rebuild.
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
        // count() before the row is added is the index it will get: with three rows in place, the
        // next one is row 3.
        if (match.id == selected)
            currentRow = m_list->count();
        m_list->addItem(new MatchRow(match, m_controller->actionFor(match.id), *icon));
    }
    // When the selected match is filtered out, currentRow stays -1 and no row is current, while
    // the controller keeps its selected id.
    if (currentRow >= 0)
        m_list->setCurrentRow(currentRow);
}

} // namespace qv::ui
