/*
 * Builds folder records and matches from a few arguments, flattens a hierarchy tree into lines of
 * text, and logs the controller's signals by name, so that a test can compare whole results with
 * plain string lists. The functions only fill in what they are given and check nothing. They are
 * inline because they are defined in a header.
 */
#pragma once

// Hand-made folder records and matches for the controller's tests, and a
// plain-text dump of a hierarchy tree to compare against.

#include "analysisrecords.h"
#include "analyzercontroller.h"
#include "controllerrecords.h"

#include <QSignalSpy>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>

namespace testdata {

// A folder of a root at `rootPath`; an empty `relative` is the root itself.
inline qv::FolderNode folder(const QString &rootPath, const QString &relative, int files = 2,
                             qint64 bytes = 2048)
{
    qv::FolderNode node;
    node.relativePathFromRoot = relative;
    // With root "/vol/A", relative "Photos/2020" gives the path "/vol/A/Photos/2020" and the name
    // "2020"; an empty relative gives the path "/vol/A" and the name "A".
    node.path = relative.isEmpty() ? rootPath : rootPath + QLatin1Char('/') + relative;
    node.name = node.path.section(QLatin1Char('/'), -1);
    node.totalFilesCount = files;
    node.totalByteSize = bytes;
    return node;
}

inline qv::FolderMatch match(const qv::FolderNode &a, const qv::FolderNode &b,
                             qv::MatchCategory category,
                             qv::MatchScope scope = qv::MatchScope::CrossVolume, int onlyInA = 0,
                             int onlyInB = 0, int modified = 0, double similarity = 1.0)
{
    // Counts and score are stored as passed, not worked out from the two folders, so a caller has
    // to keep them consistent itself.
    qv::FolderMatch m;
    m.folderA = a;
    m.folderB = b;
    m.category = category;
    m.scope = scope;
    m.onlyInAFilesCount = onlyInA;
    m.onlyInBFilesCount = onlyInB;
    m.modifiedFilesCount = modified;
    m.similarityScore = similarity;
    return m;
}

inline QString kindText(qv::TreeStatusKind kind)
{
    switch (kind) {
    case qv::TreeStatusKind::ExactMatch: return QStringLiteral("exact");
    case qv::TreeStatusKind::Superset: return QStringLiteral("superset");
    case qv::TreeStatusKind::Subset: return QStringLiteral("subset");
    case qv::TreeStatusKind::Diverged: return QStringLiteral("diverged");
    case qv::TreeStatusKind::ContainsMatches: return QStringLiteral("contains");
    case qv::TreeStatusKind::Unique: return QStringLiteral("unique");
    }
    // Only a value outside the listed kinds gets here. Leaving out a default label lets the
    // compiler warn when a new kind has no text.
    return QStringLiteral("?");
}

// One line per node, depth first: indentation, id, kind, counterpart, count.
inline void dumpInto(const std::shared_ptr<qv::HierarchyTreeNode> &node, int depth,
                     QStringList &lines)
{
    // A child at depth 1 gives, for example, "  /Docs subset [Docs] 1". The brackets stay when
    // there is no counterpart, so an empty one is visible as [].
    lines << QString(depth * 2, QLatin1Char(' '))
                 + QStringLiteral("%1 %2 [%3] %4")
                       .arg(node->id, kindText(node->status.kind), node->status.counterpart)
                       .arg(node->status.count);
    for (const auto &child : node->children)
        dumpInto(child, depth + 1, lines);
}

inline QStringList dump(const std::shared_ptr<qv::HierarchyTreeNode> &root)
{
    QStringList lines;
    // A null tree gives an empty list, which differs from the single line of a root without
    // children.
    if (root)
        dumpInto(root, 0, lines);
    return lines;
}

// Records the names of the controller's signals in the order they came.
class SignalRecorder {
public:
    explicit SignalRecorder(qv::AnalyzerController *controller)
    {
        using C = qv::AnalyzerController;
        hook(controller, &C::inputsChanged, "inputsChanged");
        hook(controller, &C::settingsChanged, "settingsChanged");
        hook(controller, &C::phaseChanged, "phaseChanged");
        hook(controller, &C::progressUpdated, "progressUpdated");
        hook(controller, &C::resultsChanged, "resultsChanged");
        hook(controller, &C::filtersChanged, "filtersChanged");
        hook(controller, &C::layoutChanged, "layoutChanged");
        hook(controller, &C::selectionChanged, "selectionChanged");
        hook(controller, &C::plannedActionsChanged, "plannedActionsChanged");
    }

    // Taking empties the log, so the next call returns only what was emitted in between.
    QStringList take() { return std::exchange(m_seen, {}); }

private:
    void hook(qv::AnalyzerController *controller, void (qv::AnalyzerController::*signal)(),
              const char *name)
    {
        const QString text = QString::fromLatin1(name);
        // The context object ends the connections when the recorder goes first, so a later signal
        // can't reach a dead this.
        QObject::connect(controller, signal, &m_context, [this, text] { m_seen << text; });
    }

    QObject m_context;
    QStringList m_seen;
};

} // namespace testdata
