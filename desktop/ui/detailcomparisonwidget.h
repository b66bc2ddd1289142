#pragma once

// The inspector of whatever the controller has selected: a match with both
// folders, its kind, scope and similarity and its compared files in four
// tabs; a tree folder without a match with its facts; else a short prompt.
// From the match page the user reveals or copies either folder, filters the
// file tables, and verifies up to 50 identical files by their sample hashes
// on Qt's global pool. Several of these follow one controller at once.

#include "analysisrecords.h"
#include "controllerrecords.h"

#include <QString>
#include <QUuid>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QTableWidget;

namespace qv {
class AnalyzerController;
}

namespace qv::ui {

// What one sample verification found, for the match it ran on.
struct SampleVerificationCounts {
    QUuid matchId;
    int matched = 0;
    int mismatched = 0;
    int unreadable = 0;
};

class DetailComparisonWidget : public QWidget {
    Q_OBJECT

public:
    DetailComparisonWidget(AnalyzerController *controller, QWidget *parent = nullptr);
    // Does not wait for a running verification: its result is dropped.
    ~DetailComparisonWidget() override;

    // At most this many identical files are read per verification.
    static constexpr int kMaxVerifiedFiles = 50;

    // Reads the sample hashes of the first identical files of `match` on
    // both sides; runs on a pool thread and touches nothing but the disk.
    static SampleVerificationCounts runSampleVerification(const FolderMatch &match);

public slots:
    void refreshFromSelection();
    void verifySampleHashes();
    void applyFileFilter();

private:
    struct SideCard {
        QLabel *name = nullptr;
        QLabel *path = nullptr;
        QLabel *facts = nullptr;
        QPushButton *reveal = nullptr;
        QPushButton *copyPath = nullptr;
    };
    enum Tab { OnlyInBTab = 0, OnlyInATab, ModifiedTab, IdenticalTab, TabCount };

    QWidget *makePlaceholderPage();
    QWidget *makeMatchPage();
    QWidget *makeTreeNodePage();
    SideCard makeSideCard(QWidget *parent, const QString &fileManagerName, const QString &title,
                          const QColor &color);
    QTableWidget *makeFileTable(const QStringList &headers, QWidget *parent);

    void populateMatch(const FolderMatch &match);
    void populateTreeNode(const std::shared_ptr<HierarchyTreeNode> &node);
    void fillFileTable(QTableWidget *table, const QList<FileItem> &files);
    void fillComparisonTable(QTableWidget *table, const QList<FileComparisonItem> &items, bool sizesOnly);
    static void filterTableRows(QTableWidget *table, const QString &loweredFilter);
    // Shows `counts` when they belong to the match on display; otherwise the
    // user has moved on and they are dropped.
    void showVerificationResult(const SampleVerificationCounts &counts);

    AnalyzerController *m_controller;
    std::optional<FolderMatch> currentMatch;
    QString currentNodePath;

    QStackedWidget *m_pages = nullptr;

    QLabel *m_matchTitle = nullptr;
    QLabel *m_scopeBadge = nullptr;
    QLabel *m_categoryBadge = nullptr;
    QLabel *m_similarity = nullptr;
    SideCard m_cardA;
    SideCard m_cardB;
    QPushButton *m_verifyButton = nullptr;
    QLabel *m_verificationResult = nullptr;
    QLineEdit *m_fileFilter = nullptr;
    QTabWidget *m_tabs = nullptr;
    std::array<QTableWidget *, TabCount> m_tables{};

    QLabel *m_nodeTitle = nullptr;
    QLabel *m_nodeStatusBadge = nullptr;
    QLabel *m_nodePath = nullptr;
    QLabel *m_nodeFacts = nullptr;
};

} // namespace qv::ui
