/*
 * Shows the details of what is selected in the controller: a stack of three pages holds a prompt,
 * the comparison of a matched pair and the facts of a tree node. A change of selection or results
 * leads to refreshFromSelection, which fills one page and switches to it. The copy kept in
 * currentMatch is what the card buttons and the hash check work on, so it is replaced or cleared
 * with each refresh. The check hashes a sample of files on a pool thread and hands back counts
 * marked with the match's id, which are shown only while that match is still the current one.
 */
#include "detailcomparisonwidget.h"

#include "analyzercontroller.h"
#include "filehasher.h"
#include "foldertreemodel.h"
#include "matchtexts.h"
#include "platform/platform.h"
#include "rebuildwhenshown.h"
#include "stylesheettext.h"
#include "theme.h"
#include "windowservices.h"

#include <QBoxLayout>
#include <QClipboard>
#include <QEvent>
#include <QFrame>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QThreadPool>
#include <QVBoxLayout>
#include <QtConcurrent>

#include <algorithm>

namespace qv::ui {

namespace {

// Stands in a cell for a date or a file side that is absent.
const QString kDash = QStringLiteral("\u2014");
constexpr Qt::Alignment kRightAligned = Qt::AlignRight | Qt::AlignVCenter;

// The time is converted to the zone of the machine and cut to the minute, so two files changed
// within the same minute read alike here.
QString localDateText(const std::optional<QDateTime> &date)
{
    return date ? date->toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")) : kDash;
}

// One size serves both the painting of the icon and the button's icon size; with the style's
// default size the button could show it scaled.
QPushButton *makeIconButton(const QString &text, SymbolIcon icon, const QColor &color, int size, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setIcon(Theme::symbolIcon(icon, color, size));
    button->setIconSize(QSize(size, size));
    return button;
}

// On a single volume both sides lie on the same drive, so the wording speaks of folders instead of
// drives. Diverged leaves the switch by break, so its text also serves a value outside the
// enumeration, and without a default label the compiler can still warn about a new category.
QString categoryBadgeText(MatchCategory category, bool singleVolume)
{
    switch (category) {
    case MatchCategory::ExactDuplicate: return QStringLiteral("Exact Duplicate");
    case MatchCategory::SourceBIsSuperset:
        return singleVolume ? QStringLiteral("Folder B More Up-to-Date") : QStringLiteral("Drive B More Up-to-Date");
    case MatchCategory::SourceAIsSuperset:
        return singleVolume ? QStringLiteral("Folder A More Up-to-Date") : QStringLiteral("Drive A More Up-to-Date");
    case MatchCategory::Diverged: break;
    }
    return QStringLiteral("Diverged / Modified");
}

// CrossVolume falls out of the switch to the last return, which also covers a value outside the
// enumeration.
QString scopeBadgeText(MatchScope scope)
{
    switch (scope) {
    case MatchScope::InternalA: return QStringLiteral("Within A");
    case MatchScope::InternalB: return QStringLiteral("Within B");
    case MatchScope::CrossVolume: break;
    }
    return QStringLiteral("A \u27F7 B");
}

// The item has no owner until the caller puts it into a table with setItem; the table then deletes
// it.
QTableWidgetItem *sizeItem(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setTextAlignment(kRightAligned);
    return item;
}

// Scrolls its pages up and down when the pane is lower than they need. The
// two folder cards stand side by side where the pane is wide enough for
// both, and one above the other where it is not, so that a narrow pane (the
// studio's canvas, a pane beside a view) never cuts a card's buttons; the
// least width the scroller asks for is that of the stacked cards.
class PageScroller : public QScrollArea {
public:
    // With the horizontal bar off, anything wider than the viewport is cut and cannot be reached
    // by a bar, which is why minimumSizeHint has to ask for enough width.
    explicit PageScroller(QWidget *parent) : QScrollArea(parent)
    {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        viewport()->setAutoFillBackground(false);
    }

    // `cards` is the row of the folder cards on `page`, one of the pages.
    void arrangeCardsOf(QWidget *page, QBoxLayout *cards)
    {
        // The page must already have its layout, and the row both its cards, since the measuring
        // below reads the page's margins and the row's items 0 and 1. Neither pointer is owned
        // here.
        m_cardsPage = page;
        m_cards = cards;
        page->installEventFilter(this);
        arrangeCards();
    }

    // Only the width is raised to what the pages need, plus room for the vertical bar. The height
    // stays that of a bare scroll area, so the pane may be made lower than its pages and scroll.
    QSize minimumSizeHint() const override
    {
        QSize hint = QScrollArea::minimumSizeHint();
        if (widget())
            hint.setWidth(leastPagesWidth() + verticalScrollBar()->sizeHint().width());
        return hint;
    }

protected:
    // The widget already has its new width here. The direction is settled before the base class
    // fits the pages and the scroll range, because both depend on it.
    void resizeEvent(QResizeEvent *event) override
    {
        arrangeCards();
        QScrollArea::resizeEvent(event);
    }

    // The event is only observed: it goes on to the base class, which watches its widget in the
    // same way, and the page still gets to handle its own layout request.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // New texts in the cards may change the width they need.
        if (watched == m_cardsPage && event->type() == QEvent::LayoutRequest)
            arrangeCards();
        return QScrollArea::eventFilter(watched, event);
    }

private:
    // Taken from the card's own layout item, so the answer is the same whichever way the row is
    // arranged at the moment.
    int cardWidth(int position) const { return m_cards->itemAt(position)->minimumSize().width(); }

    // The width of the cards row's page with the cards stacked, beside the
    // other pages' widths.
    int leastPagesWidth() const
    {
        // Until the cards are known, or with a widget that is not a page stack, the widget's own
        // hint has to do.
        auto *pages = qobject_cast<QStackedWidget *>(widget());
        if (!pages || !m_cards)
            return widget()->minimumSizeHint().width();
        // A stacked widget is as wide as its widest page needs, hidden pages included, so the
        // largest of all the pages counts.
        int least = 0;
        for (int index = 0; index < pages->count(); ++index) {
            QWidget *page = pages->widget(index);
            if (page != m_cardsPage) {
                least = std::max(least, page->minimumSizeHint().width());
                continue;
            }
            // The page's own hint would follow the current direction: while the cards stand side
            // by side it asks for the sum of both, and the pane could then never be made narrow
            // enough to stack them. So the width is worked out by hand from the wider card and the
            // page's other rows. Cards of 260 and 280 beside a row of 400, with margins of 16 on
            // each side, give 400 + 32 = 432.
            QLayout *layout = page->layout();
            int rows = std::max(cardWidth(0), cardWidth(1));
            for (int item = 0; item < layout->count(); ++item) {
                if (layout->itemAt(item)->layout() != m_cards)
                    rows = std::max(rows, layout->itemAt(item)->minimumSize().width());
            }
            const QMargins margins = layout->contentsMargins();
            least = std::max(least, rows + margins.left() + margins.right());
        }
        return least;
    }

    void arrangeCards()
    {
        if (!m_cards)
            return;
        const QMargins margins = m_cardsPage->layout()->contentsMargins();
        // For example, cards of 300 and 320 with a spacing of 12 and margins of 16 need 664. A
        // scroller 670 wide with a bar of 14 has room for 656, so the cards are stacked; at 678
        // they stand side by side.
        const int sideBySide = cardWidth(0) + m_cards->spacing() + cardWidth(1) + margins.left() + margins.right();
        // Measured as if the vertical scroll bar showed, so that its coming
        // and going never flips the arrangement back and forth.
        const int room = width() - verticalScrollBar()->sizeHint().width();
        const auto direction = room >= sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
        // Turning the row invalidates the page's layout, and the layout request that follows leads
        // back here through eventFilter. It then finds the direction already right, so the
        // exchange ends.
        if (m_cards->direction() != direction)
            m_cards->setDirection(direction);
    }

    // Both are null until arrangeCardsOf sets them together, so a test of m_cards covers the two.
    QWidget *m_cardsPage = nullptr;
    QBoxLayout *m_cards = nullptr;
};

// An empty text leaves the clipboard as it was instead of wiping what the user had copied.
void copyToClipboard(const QString &text)
{
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

// While a shown table is filled, each new cell of a column sized to its
// contents measures that column again, over all its rows; such columns are
// measured once, when the fill is over.
class ContentColumnsDeferred {
public:
    // Notes which columns follow their contents and makes them interactive, which keeps their
    // present width during the fill. Columns in another mode, such as the stretched path column,
    // are left alone.
    explicit ContentColumnsDeferred(QTableWidget *table)
        : m_header(table->horizontalHeader())
    {
        for (int column = 0; column < m_header->count(); ++column) {
            if (m_header->sectionResizeMode(column) == QHeaderView::ResizeToContents) {
                m_columns.append(column);
                m_header->setSectionResizeMode(column, QHeaderView::Interactive);
            }
        }
    }
    // Giving the mode back is what measures each noted column, now with all the rows in place. It
    // happens on every way out of the filling function.
    ~ContentColumnsDeferred()
    {
        for (int column : std::as_const(m_columns))
            m_header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
    // A copy would restore the columns a second time, perhaps while the other object still defers
    // them.
    ContentColumnsDeferred(const ContentColumnsDeferred &) = delete;
    ContentColumnsDeferred &operator=(const ContentColumnsDeferred &) = delete;

private:
    // Belongs to the table, which must outlive this object.
    QHeaderView *m_header;
    QList<int> m_columns;
};

} // namespace

// Builds the three pages and ties them to the controller. The stack is created before the pages,
// since the page makers use m_pages as parent.
DetailComparisonWidget::DetailComparisonWidget(AnalyzerController *controller, QWidget *parent)
    : QWidget(parent), m_controller(controller)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The inspector sits in low panes (210 pixels high in the dual tree);
    // squeezed below what its pages need, it scrolls rather than draw their
    // rows over one another.
    auto *scroller = new PageScroller(this);
    m_pages = new QStackedWidget(scroller);
    m_pages->setObjectName(QStringLiteral("detailPages"));
    scroller->setWidget(m_pages);
    outer->addWidget(scroller);
    // The order of these additions is the page index that refreshFromSelection uses: 0 for the
    // prompt, 1 for the match, 2 for the tree node.
    m_pages->addWidget(makePlaceholderPage());
    QWidget *matchPage = makeMatchPage();
    m_pages->addWidget(matchPage);
    m_pages->addWidget(makeTreeNodePage());
    // The row of cards is found by its object name, which works because makeMatchPage has added it
    // to the page's layout and so made it a descendant of the page. Renaming it there without
    // changing it here would yield null.
    scroller->arrangeCardsOf(matchPage, matchPage->findChild<QBoxLayout *>(QStringLiteral("sideCards")));

    // The dashboard holds one inspector per layout; the hidden ones catch up when shown.
    auto *refresh = new RebuildWhenShown(this, [this] { refreshFromSelection(); });
    // New results can change the content of a match or remove it while the selection signal stays
    // silent, so both signals ask for a refresh.
    connect(m_controller, &AnalyzerController::selectionChanged, refresh, &RebuildWhenShown::request);
    connect(m_controller, &AnalyzerController::resultsChanged, refresh, &RebuildWhenShown::request);
    // No signal announces a selection made before this widget existed, so the first state is read
    // directly.
    refreshFromSelection();
}

DetailComparisonWidget::~DetailComparisonWidget() = default;

QWidget *DetailComparisonWidget::makePlaceholderPage()
{
    auto *page = new QWidget(m_pages);
    auto *layout = new QVBoxLayout(page);
    layout->addStretch();
    auto *icon = new QLabel(page);
    icon->setPixmap(Theme::symbolIcon(SymbolIcon::SplitView, Theme::secondaryText(), 34).pixmap(34, 34));
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon);
    auto *prompt = new QLabel(QStringLiteral("Select a folder or matched pair to inspect details"), page);
    prompt->setObjectName(QStringLiteral("detailPrompt"));
    prompt->setAlignment(Qt::AlignCenter);
    prompt->setStyleSheet(secondaryTextStyle());
    layout->addWidget(prompt);
    layout->addStretch();
    return page;
}

// Returns the parts that change with the match or need a connection. The frame itself is not among
// them: callers reach it as the parent of the name label, so that label must stay a direct child
// of the card.
DetailComparisonWidget::SideCard DetailComparisonWidget::makeSideCard(QWidget *parent, const QString &fileManagerName,
                                                                      const QString &title, const QColor &color)
{
    auto *card = new QFrame(parent);
    card->setProperty("higCard", true);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(4);

    SideCard side;
    auto *titleRow = new QHBoxLayout;
    auto *titleLabel = new QLabel(title, card);
    titleLabel->setFont(Theme::captionFont());
    titleLabel->setStyleSheet(QStringLiteral("color: %1; font-weight: 700;").arg(color.name()));
    titleRow->addWidget(titleLabel);
    side.name = new QLabel(card);
    side.name->setFont(Theme::headlineFont());
    // A long name wraps instead of widening the inspector.
    side.name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    side.name->setWordWrap(true);
    titleRow->addWidget(side.name, 1);
    layout->addLayout(titleRow);

    side.path = new QLabel(card);
    side.path->setFont(Theme::captionFont());
    side.path->setStyleSheet(secondaryTextStyle());
    side.path->setWordWrap(true);
    side.path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(side.path);

    side.facts = new QLabel(card);
    side.facts->setFont(Theme::monospaceDigitsFont(-1));
    layout->addWidget(side.facts);
    // The buttons have a line of their own: beside the facts they made each
    // card 420 pixels wide, and the inspector too wide for its pane.
    auto *buttons = new QHBoxLayout;
    side.reveal = makeIconButton(QStringLiteral("Reveal in %1").arg(fileManagerName), SymbolIcon::Reveal,
                                 Theme::primaryText(), 13, card);
    buttons->addWidget(side.reveal);
    side.copyPath = makeIconButton(QStringLiteral("Copy Path"), SymbolIcon::Copy, Theme::primaryText(), 13, card);
    buttons->addWidget(side.copyPath);
    buttons->addStretch();
    layout->addLayout(buttons);
    return side;
}

// The path column takes the width the others leave, and those follow their contents, which is the
// mode ContentColumnsDeferred looks for. The first header has to be the relative path, because the
// file filter searches column 0.
QTableWidget *DetailComparisonWidget::makeFileTable(const QStringList &headers, QWidget *parent)
{
    auto *table = new QTableWidget(0, int(headers.size()), parent);
    table->setHorizontalHeaderLabels(headers);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setAlternatingRowColors(true);
    table->verticalHeader()->setVisible(false);
    QHeaderView *header = table->horizontalHeader();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < headers.size(); ++column)
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    return table;
}

QWidget *DetailComparisonWidget::makeMatchPage()
{
    auto *page = new QWidget(m_pages);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(16, 14, 16, 12);
    layout->setSpacing(12);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    m_matchTitle = new QLabel(page);
    m_matchTitle->setObjectName(QStringLiteral("matchTitle"));
    m_matchTitle->setFont(Theme::titleFont(2));
    // Long names wrap onto a second line instead of widening the inspector;
    // the badges beside them keep their height, centred on the title.
    m_matchTitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_matchTitle->setWordWrap(true);
    header->addWidget(m_matchTitle, 1);
    m_scopeBadge = new QLabel(page);
    m_scopeBadge->setObjectName(QStringLiteral("scopeBadge"));
    m_scopeBadge->setFont(Theme::captionFont());
    header->addWidget(m_scopeBadge, 0, Qt::AlignVCenter);
    m_categoryBadge = new QLabel(page);
    m_categoryBadge->setObjectName(QStringLiteral("categoryBadge"));
    m_categoryBadge->setFont(Theme::captionFont());
    header->addWidget(m_categoryBadge, 0, Qt::AlignVCenter);
    m_similarity = new QLabel(page);
    m_similarity->setObjectName(QStringLiteral("similarity"));
    m_similarity->setFont(Theme::monospaceDigitsFont(-1));
    header->addWidget(m_similarity, 0, Qt::AlignVCenter);
    layout->addLayout(header);

    const QString fileManager = platform::fileManagerDisplayName();
    auto *cards = new QHBoxLayout;
    cards->setObjectName(QStringLiteral("sideCards"));
    cards->setSpacing(12);
    m_cardA = makeSideCard(page, fileManager, QStringLiteral("FOLDER A"), Theme::purple());
    m_cardB = makeSideCard(page, fileManager, QStringLiteral("FOLDER B"), Theme::blue());
    // Card A goes in first: PageScroller reads the cards by position. The equal stretch gives both
    // the same share of a wide row.
    cards->addWidget(m_cardA.name->parentWidget(), 1);
    cards->addWidget(m_cardB.name->parentWidget(), 1);
    layout->addLayout(cards);
    m_cardA.name->parentWidget()->setObjectName(QStringLiteral("cardA"));
    m_cardB.name->parentWidget()->setObjectName(QStringLiteral("cardB"));

    // This handler and the three after it read currentMatch at the moment of the click, so they
    // are connected once and follow every change of selection; without a match they do nothing.
    connect(m_cardA.reveal, &QPushButton::clicked, this, [this] {
        if (currentMatch)
            platform::revealInFileManager(currentMatch->folderA.path);
    });
    connect(m_cardB.reveal, &QPushButton::clicked, this, [this] {
        if (currentMatch)
            platform::revealInFileManager(currentMatch->folderB.path);
    });
    connect(m_cardA.copyPath, &QPushButton::clicked, this, [this] {
        if (currentMatch)
            copyToClipboard(currentMatch->folderA.path);
    });
    connect(m_cardB.copyPath, &QPushButton::clicked, this, [this] {
        if (currentMatch)
            copyToClipboard(currentMatch->folderB.path);
    });

    auto *verification = new QHBoxLayout;
    verification->setSpacing(10);
    m_verifyButton = makeIconButton(QStringLiteral("Verify Sample SHA-256"), SymbolIcon::Chip, Theme::indigo(), 14, page);
    m_verifyButton->setObjectName(QStringLiteral("verifyButton"));
    m_verifyButton->setToolTip(QStringLiteral(
        "Reads head/tail 8 KB of matched files using hardware-accelerated SHA-256 to verify byte-level identity."));
    verification->addWidget(m_verifyButton);
    m_verificationResult = new QLabel(page);
    m_verificationResult->setObjectName(QStringLiteral("verificationResult"));
    m_verificationResult->setFont(Theme::captionFont());
    m_verificationResult->setWordWrap(true);
    verification->addWidget(m_verificationResult, 1);
    m_fileFilter = new QLineEdit(page);
    m_fileFilter->setObjectName(QStringLiteral("fileFilter"));
    m_fileFilter->setProperty("higSearch", true);
    m_fileFilter->setPlaceholderText(QStringLiteral("Filter files\u2026"));
    m_fileFilter->setClearButtonEnabled(true);
    m_fileFilter->setFixedWidth(210);
    verification->addWidget(m_fileFilter);
    layout->addLayout(verification);
    connect(m_verifyButton, &QPushButton::clicked, this, &DetailComparisonWidget::verifySampleHashes);
    // Hides and shows rows with each keystroke; the tables are not filled again.
    connect(m_fileFilter, &QLineEdit::textChanged, this, &DetailComparisonWidget::applyFileFilter);

    m_tabs = new QTabWidget(page);
    m_tabs->setObjectName(QStringLiteral("fileTabs"));
    const QStringList fileColumns{QStringLiteral("Relative Path"), QStringLiteral("Size"), QStringLiteral("Modified")};
    m_tables[OnlyInBTab] = makeFileTable(fileColumns, m_tabs);
    m_tables[OnlyInATab] = makeFileTable(fileColumns, m_tabs);
    // Here the third column is the size on side B, not a date; fillComparisonTable is told so by
    // its last argument.
    m_tables[ModifiedTab] = makeFileTable(
        {QStringLiteral("Relative Path"), QStringLiteral("Size A"), QStringLiteral("Size B")}, m_tabs);
    m_tables[IdenticalTab] = makeFileTable(fileColumns, m_tabs);
    // The same enumerators index m_tables and, in populateMatch, the tab positions. The tabs must
    // therefore be added in the order of the enumerators' values, or counts and files would appear
    // under the wrong heading.
    m_tabs->addTab(m_tables[OnlyInBTab], QStringLiteral("Only in B"));
    m_tabs->addTab(m_tables[OnlyInATab], QStringLiteral("Only in A"));
    m_tabs->addTab(m_tables[ModifiedTab], QStringLiteral("Modified"));
    m_tabs->addTab(m_tables[IdenticalTab], QStringLiteral("Identical"));
    layout->addWidget(m_tabs, 1);
    return page;
}

QWidget *DetailComparisonWidget::makeTreeNodePage()
{
    auto *page = new QWidget(m_pages);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);

    auto *card = new QFrame(page);
    card->setProperty("higCard", true);
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(16, 14, 16, 14);
    cardLayout->setSpacing(8);

    auto *titleRow = new QHBoxLayout;
    m_nodeTitle = new QLabel(card);
    m_nodeTitle->setObjectName(QStringLiteral("nodeTitle"));
    m_nodeTitle->setFont(Theme::titleFont(2));
    titleRow->addWidget(m_nodeTitle, 1);
    m_nodeStatusBadge = new QLabel(card);
    m_nodeStatusBadge->setObjectName(QStringLiteral("nodeStatusBadge"));
    m_nodeStatusBadge->setFont(Theme::captionFont());
    titleRow->addWidget(m_nodeStatusBadge);
    cardLayout->addLayout(titleRow);

    m_nodePath = new QLabel(card);
    m_nodePath->setObjectName(QStringLiteral("nodePath"));
    m_nodePath->setFont(Theme::captionFont());
    m_nodePath->setStyleSheet(secondaryTextStyle());
    m_nodePath->setWordWrap(true);
    m_nodePath->setTextInteractionFlags(Qt::TextSelectableByMouse);
    cardLayout->addWidget(m_nodePath);

    m_nodeFacts = new QLabel(card);
    m_nodeFacts->setObjectName(QStringLiteral("nodeFacts"));
    m_nodeFacts->setFont(Theme::monospaceDigitsFont(0));
    cardLayout->addWidget(m_nodeFacts);

    auto *buttons = new QHBoxLayout;
    auto *reveal = makeIconButton(QStringLiteral("Reveal in %1").arg(platform::fileManagerDisplayName()),
                                  SymbolIcon::Reveal, Theme::primaryText(), 13, card);
    reveal->setObjectName(QStringLiteral("nodeReveal"));
    auto *copyPath = makeIconButton(QStringLiteral("Copy Path"), SymbolIcon::Copy, Theme::primaryText(), 13, card);
    copyPath->setObjectName(QStringLiteral("nodeCopyPath"));
    buttons->addWidget(reveal);
    buttons->addWidget(copyPath);
    buttons->addStretch();
    cardLayout->addLayout(buttons);
    // The path is read at the click, so one connection serves every node shown on this page.
    connect(reveal, &QPushButton::clicked, this, [this] {
        if (!currentNodePath.isEmpty())
            platform::revealInFileManager(currentNodePath);
    });
    // No test is needed here, as copyToClipboard ignores an empty path itself.
    connect(copyPath, &QPushButton::clicked, this, [this] { copyToClipboard(currentNodePath); });

    layout->addWidget(card);
    layout->addStretch();
    return page;
}

// A selected match takes precedence over a selected tree node, and with neither the prompt is
// shown. Both other branches clear currentMatch, so a hash check still running for the earlier
// match finds no match to report on.
void DetailComparisonWidget::refreshFromSelection()
{
    if (std::optional<FolderMatch> match = m_controller->selectedMatch()) {
        // The match is moved into the member first and the page filled from there, since the local
        // optional no longer holds usable content after the move.
        currentMatch = std::move(match);
        populateMatch(*currentMatch);
        m_pages->setCurrentIndex(1);
    } else if (m_controller->selectedTreeNode) {
        currentMatch.reset();
        populateTreeNode(m_controller->selectedTreeNode);
        m_pages->setCurrentIndex(2);
    } else {
        currentMatch.reset();
        m_pages->setCurrentIndex(0);
    }
}

// Refills the whole match page from one match. The widgets are reused between matches, so whatever
// the previous one left behind has to be overwritten or cleared here.
void DetailComparisonWidget::populateMatch(const FolderMatch &match)
{
    const bool singleVolume = m_controller->mode == AnalysisMode::SingleVolume;
    // Both names go in through a single arg call, which replaces the two markers in one pass. With
    // chained calls a folder named "50%2" would have part of its own name replaced by the second
    // one.
    m_matchTitle->setText(QStringLiteral("%1  \u27F7  %2").arg(match.folderA.name, match.folderB.name));
    m_matchTitle->setToolTip(m_matchTitle->text());
    m_categoryBadge->setText(categoryBadgeText(match.category, singleVolume));
    m_categoryBadge->setStyleSheet(Theme::badgeStyleSheet(Theme::colorForCategory(match.category), false));
    m_scopeBadge->setText(scopeBadgeText(match.scope));
    // Across the volumes the badge is in the accent, kept readable on a dark card.
    const bool internal = match.scope == MatchScope::InternalA || match.scope == MatchScope::InternalB;
    m_scopeBadge->setStyleSheet(
        Theme::badgeStyleSheet(internal ? Theme::colorForScope(match.scope) : readableAccent(), false));
    m_similarity->setText(QStringLiteral("%1 match").arg(similarityPercentText(match.similarityScore)));

    const auto fillCard = [](const SideCard &card, const FolderNode &folder) {
        card.name->setText(folder.name);
        card.path->setText(folder.path);
        card.facts->setText(QStringLiteral("%1 files \u00B7 %2")
                                .arg(QString::number(folder.totalFilesCount),
                                     platform::formatFileSize(folder.totalByteSize)));
    };
    fillCard(m_cardA, match.folderA);
    fillCard(m_cardB, match.folderB);

    // The text and its colour belong to the match checked before; left in place they would seem to
    // speak for this one.
    m_verificationResult->clear();
    m_verificationResult->setStyleSheet(QString());
    // The check samples identical files only, so without any there is nothing to hash. This also
    // makes the button usable again when the selection moved on during a check.
    m_verifyButton->setEnabled(!match.identicalFiles.isEmpty());

    // The headings show the match's own counters, while the rows below come from its lists.
    m_tabs->setTabText(OnlyInBTab, QStringLiteral("Only in B (%1)").arg(match.onlyInBFilesCount));
    m_tabs->setTabText(OnlyInATab, QStringLiteral("Only in A (%1)").arg(match.onlyInAFilesCount));
    m_tabs->setTabText(ModifiedTab, QStringLiteral("Modified (%1)").arg(match.modifiedFilesCount));
    m_tabs->setTabText(IdenticalTab, QStringLiteral("Identical (%1)").arg(match.commonFilesCount));

    fillFileTable(m_tables[OnlyInBTab], match.filesOnlyInB);
    fillFileTable(m_tables[OnlyInATab], match.filesOnlyInA);
    fillComparisonTable(m_tables[ModifiedTab], match.modifiedFiles, true);
    fillComparisonTable(m_tables[IdenticalTab], match.identicalFiles, false);

    // Opens the first tab that has something to show, differences before identical files. With
    // none only in B, 2 only in A and 5 modified, the tab for A opens; with all three at zero it
    // is the identical files.
    if (match.onlyInBFilesCount >= 1)
        m_tabs->setCurrentIndex(OnlyInBTab);
    else if (match.onlyInAFilesCount >= 1)
        m_tabs->setCurrentIndex(OnlyInATab);
    else if (match.modifiedFilesCount >= 1)
        m_tabs->setCurrentIndex(ModifiedTab);
    else
        m_tabs->setCurrentIndex(IdenticalTab);

    // The filter text survives a change of match, and the hidden state of a row belongs to its
    // position, not its file. Without this pass the new rows would inherit the hiding worked out
    // for the old ones.
    applyFileFilter();
}

// The node must not be null; refreshFromSelection tests it before the call. The path is kept as a
// member because the page's two buttons act on it later.
void DetailComparisonWidget::populateTreeNode(const std::shared_ptr<HierarchyTreeNode> &node)
{
    currentNodePath = node->absolutePath;
    m_nodeTitle->setText(node->name);
    m_nodeStatusBadge->setText(treeStatusText(node->status));
    m_nodeStatusBadge->setStyleSheet(Theme::badgeStyleSheet(Theme::colorForTreeStatus(node->status.kind), false));
    m_nodePath->setText(node->absolutePath);
    m_nodeFacts->setText(QStringLiteral("%1 files \u00B7 %2 \u00B7 %3 direct subfolders")
                             .arg(QString::number(node->fileCount), platform::formatFileSize(node->totalSize),
                                  QString::number(node->children.size())));
}

// Works on a table that may still hold the previous match: the row count drops surplus rows, and
// setItem deletes the item it replaces.
void DetailComparisonWidget::fillFileTable(QTableWidget *table, const QList<FileItem> &files)
{
    // Has to be a named object, alive until the function returns; an unnamed temporary would
    // restore the columns before the first row is set.
    const ContentColumnsDeferred deferred(table);
    table->setRowCount(int(files.size()));
    const QFont digits = Theme::monospaceDigitsFont(-1);
    for (int row = 0; row < files.size(); ++row) {
        const FileItem &file = files.at(row);
        table->setItem(row, 0, new QTableWidgetItem(file.relativePath));
        QTableWidgetItem *size = sizeItem(platform::formatFileSize(file.size));
        size->setFont(digits);
        table->setItem(row, 1, size);
        table->setItem(row, 2, new QTableWidgetItem(localDateText(file.modificationDate)));
    }
}

// Column 2 is side B's size when sizesOnly is true, as the modified files' headers say, and
// otherwise side A's date. A missing side gives a dash, so a pair without file B shows its size
// for A and a dash beside it.
void DetailComparisonWidget::fillComparisonTable(QTableWidget *table, const QList<FileComparisonItem> &items,
                                                 bool sizesOnly)
{
    const ContentColumnsDeferred deferred(table);
    table->setRowCount(int(items.size()));
    for (int row = 0; row < items.size(); ++row) {
        const FileComparisonItem &item = items.at(row);
        table->setItem(row, 0, new QTableWidgetItem(item.relativePath));
        table->setItem(row, 1, sizeItem(item.fileA ? platform::formatFileSize(item.fileA->size) : kDash));
        if (sizesOnly)
            table->setItem(row, 2, sizeItem(item.fileB ? platform::formatFileSize(item.fileB->size) : kDash));
        else
            table->setItem(row, 2,
                           new QTableWidgetItem(item.fileA ? localDateText(item.fileA->modificationDate) : kDash));
    }
}

// The text is prepared once for all rows: " .JPG " becomes ".jpg". Every table is filtered, not
// just the visible one, so changing tabs needs no further work.
void DetailComparisonWidget::applyFileFilter()
{
    const QString filter = m_fileFilter->text().trimmed().toLower();
    for (QTableWidget *table : m_tables)
        filterTableRows(table, filter);
}

// Expects a filter already in lower case, as only the path is lowered here; a capital in the
// filter would never match. An empty filter shows every row again, and a row without a path item
// is hidden while a filter is set.
void DetailComparisonWidget::filterTableRows(QTableWidget *table, const QString &loweredFilter)
{
    for (int row = 0; row < table->rowCount(); ++row) {
        bool shown = loweredFilter.isEmpty();
        if (!shown) {
            const QTableWidgetItem *path = table->item(row, 0);
            shown = path && path->text().toLower().contains(loweredFilter);
        }
        table->setRowHidden(row, !shown);
    }
}

// Runs on a pool thread, so it touches no widget or member and works from the match it is given
// alone. Each sampled file adds to exactly one counter, so the three add up to the number sampled.
SampleVerificationCounts DetailComparisonWidget::runSampleVerification(const FolderMatch &match)
{
    SampleVerificationCounts counts;
    // Lets showVerificationResult tell whether the counts still belong to the match on display.
    counts.matchId = match.id;
    // At most the first kMaxVerifiedFiles pairs of the list are taken; a shorter list is checked
    // whole.
    const qsizetype sampled = std::min<qsizetype>(kMaxVerifiedFiles, match.identicalFiles.size());
    const QString separator = QStringLiteral("/");
    for (qsizetype i = 0; i < sampled; ++i) {
        const FileComparisonItem &item = match.identicalFiles.at(i);
        // Both sides are hashed at A's recorded size: an identical pair has one size.
        const qint64 size = item.fileA ? item.fileA->size : 0;
        const std::optional<QString> hashA =
            FileHasher::computeSampleHash(match.folderA.path + separator + item.relativePath, size);
        const std::optional<QString> hashB =
            FileHasher::computeSampleHash(match.folderB.path + separator + item.relativePath, size);
        // One side without a hash is enough to make the pair unreadable: nothing can be said about
        // its equality, so it must not count as a mismatch.
        if (!hashA || !hashB)
            ++counts.unreadable;
        else if (*hashA == *hashB)
            ++counts.matched;
        else
            ++counts.mismatched;
    }
    return counts;
}

// Starts the check and returns at once; the counts arrive later through the watcher. The button
// stays disabled meanwhile, so a second click cannot start another run for the same match.
void DetailComparisonWidget::verifySampleHashes()
{
    if (!currentMatch)
        return;
    m_verifyButton->setEnabled(false);
    m_verificationResult->setText(QStringLiteral("Computing hardware SHA-256 sample hashes\u2026"));
    m_verificationResult->setStyleSheet(secondaryTextStyle());

    // The watcher is this widget's child: when the widget goes first, the
    // watcher goes with it and the task's result reaches nobody.
    auto *watcher = new QFutureWatcher<SampleVerificationCounts>(this);
    // Connected before the future is set, so that even a task that ends at once is noticed. The
    // watcher is deleted later rather than directly because its own signal is being delivered, and
    // its result can still be read on the next line.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        showVerificationResult(watcher->result());
    });
    // The task gets its own copy of the match, so a refresh may replace or clear currentMatch
    // while the files are being read.
    watcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), &DetailComparisonWidget::runSampleVerification,
                                         *currentMatch));
}

void DetailComparisonWidget::showVerificationResult(const SampleVerificationCounts &counts)
{
    // The selection has changed since the start. The button and the text already belong to another
    // match or page, so nothing is touched.
    if (!currentMatch || currentMatch->id != counts.matchId)
        return;
    m_verifyButton->setEnabled(true);
    // A single mismatch outweighs any number of matches: 1 mismatched, 8 matched and 2 unreadable
    // give the warning with "1 byte mismatches found (8 verified)".
    if (counts.mismatched > 0) {
        m_verificationResult->setText(QStringLiteral("\u26A0 %1 byte mismatches found (%2 verified)")
                                          .arg(QString::number(counts.mismatched), QString::number(counts.matched)));
        m_verificationResult->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(Theme::red().name()));
    } else if (counts.matched > 0) {
        // No mismatch is left at this point, so matched plus unreadable is the whole sample: 9
        // matched and 1 unreadable read as 9/10.
        m_verificationResult->setText(QStringLiteral("\u2713 %1/%2 sampled files verified identical via SHA-256")
                                          .arg(QString::number(counts.matched),
                                               QString::number(counts.matched + counts.unreadable)));
        m_verificationResult->setStyleSheet(
            QStringLiteral("color: %1; font-weight: 600;").arg(Theme::green().name()));
    } else {
        // Neither a match nor a mismatch was counted, so every sampled pair had at least one side
        // that gave no hash.
        m_verificationResult->setText(
            QStringLiteral("Files not currently mounted on disk (%1 unreadable)").arg(counts.unreadable));
        m_verificationResult->setStyleSheet(textColorStyle(Theme::orange()));
    }
}

} // namespace qv::ui
