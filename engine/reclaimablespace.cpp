#include "reclaimablespace.h"

#include "foldertree.h"
#include "parallelrun.h"
#include "scanoverlap.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace qv {

namespace {

// Which directories the counted matches delete and which they keep. Marks
// always cover whole subtrees, so a directory below a marked one is marked.
class DeletionPlan {
public:
    // `oneKeyPerFolder`: no directory is reached twice, so a directory's
    // key is its scan and position.
    DeletionPlan(const MatchDirectories &directories, const FolderTree *treeA, const FolderTree *treeB,
                 bool oneKeyPerFolder)
        : m_directories(directories), m_trees{treeA, treeB}, m_oneKeyPerFolder(oneKeyPerFolder)
    {
        for (int side = 0; side < 2; ++side) {
            const std::size_t size = m_trees[side] ? std::size_t(m_trees[side]->size()) : 0;
            m_marks[side].assign(size, 0);
            if (oneKeyPerFolder)
                m_below[side].assign(size, 0);
            // Which folders hold a file that deleting them would free, found
            // side by side on the pool before the serial plan asks.
            m_freeable[side].assign(size, 0);
            constexpr std::size_t kPiece = 2048;
            ParallelRun::run((size + kPiece - 1) / kPiece, [&](std::size_t piece, bool) {
                const std::size_t last = std::min(size, (piece + 1) * kPiece);
                for (std::size_t position = piece * kPiece; position < last; ++position) {
                    for (const FileItem &file : m_trees[side]->at(int(position)).descendantFiles) {
                        if (!file.hasOtherLinks && file.size > 0) {
                            m_freeable[side][position] = 1;
                            break;
                        }
                    }
                }
            });
        }
    }

    enum class Outcome { Deleted, NothingToFree, Refused };

    // Deletes `doomed` and keeps `kept` when that frees something and loses
    // nothing. When nothing is left to free, nothing is marked, so the
    // match binds no later one.
    Outcome tryDelete(const MatchDirectories::Place &doomed, const MatchDirectories::Place &kept)
    {
        if (!freesAnything(doomed))
            return Outcome::NothingToFree;
        if (any(doomed, kKept) || any(kept, kDeleted))
            return Outcome::Refused;
        mark(doomed, kDeleted);
        mark(kept, kKept);
        return Outcome::Deleted;
    }

    // The bytes of the deleted directories' files that have no other links.
    qint64 deletedBytes() const
    {
        std::atomic<qint64> total{0};
        for (int side = 0; side < 2; ++side) {
            const std::vector<char> &marks = m_marks[side];
            constexpr std::size_t kPiece = 4096;
            const std::size_t pieces = (marks.size() + kPiece - 1) / kPiece;
            ParallelRun::run(pieces, [&](std::size_t piece, bool) {
                qint64 bytes = 0;
                const std::size_t last = std::min(marks.size(), (piece + 1) * kPiece);
                for (std::size_t position = piece * kPiece; position < last; ++position) {
                    if (!(marks[position] & kDeleted))
                        continue;
                    for (const FileItem &file : m_trees[side]->at(int(position)).descendantFiles) {
                        if (!file.hasOtherLinks)
                            bytes += file.size;
                    }
                }
                total.fetch_add(bytes, std::memory_order_relaxed);
            });
        }
        return total.load();
    }

private:
    static constexpr char kDeleted = 1;
    static constexpr char kKept = 2;

    // Directory keys are a scan's number (0 for A) and a position in it.
    char &marksOf(quint64 directory) { return m_marks[directory >> 32][std::size_t(quint32(directory))]; }

    // The folder or a directory below it carries the mark.
    bool any(const MatchDirectories::Place &place, char flag)
    {
        if (m_oneKeyPerFolder) {
            const std::size_t position = std::size_t(place.position);
            return (m_marks[place.inB][position] | m_below[place.inB][position]) & flag;
        }
        m_stack.assign(1, place.position);
        while (!m_stack.empty()) {
            const int position = m_stack.back();
            m_stack.pop_back();
            if (marksOf(m_directories.directory(place, position)) & flag)
                return true;
            for (const int child : place.tree->children(position))
                m_stack.push_back(child);
        }
        return false;
    }

    // Some directory of the subtree not deleted yet holds a byte that
    // deleting it would free.
    bool freesAnything(const MatchDirectories::Place &place)
    {
        m_stack.assign(1, place.position);
        while (!m_stack.empty()) {
            const int position = m_stack.back();
            m_stack.pop_back();
            if (marksOf(m_directories.directory(place, position)) & kDeleted)
                continue; // deleted with all its subtree before
            if (m_freeable[place.inB][std::size_t(position)])
                return true;
            for (const int child : place.tree->children(position))
                m_stack.push_back(child);
        }
        return false;
    }

    void mark(const MatchDirectories::Place &place, char flag)
    {
        m_stack.assign(1, place.position);
        while (!m_stack.empty()) {
            const int position = m_stack.back();
            m_stack.pop_back();
            char &marks = marksOf(m_directories.directory(place, position));
            if (marks & flag)
                continue; // marked with all its subtree before
            marks |= flag;
            for (const int child : place.tree->children(position))
                m_stack.push_back(child);
        }
        // Each folder above knows what its subtree holds, so that `any`
        // needs no walk; an ancestor that knows already has ancestors that do.
        if (m_oneKeyPerFolder) {
            std::vector<char> &below = m_below[place.inB];
            for (int up = place.tree->parent(place.position); up >= 0 && !(below[std::size_t(up)] & flag);
                 up = place.tree->parent(up))
                below[std::size_t(up)] |= flag;
        }
    }

    const MatchDirectories &m_directories;
    const FolderTree *m_trees[2];
    const bool m_oneKeyPerFolder;
    std::vector<char> m_marks[2];
    // Marks held by some folder strictly below, when keys are positions.
    std::vector<char> m_below[2];
    std::vector<char> m_freeable[2]; // by scan and position
    std::vector<int> m_stack;
};

} // namespace

qint64 reclaimableBytes(const QList<FolderMatch> &matches, const FolderTree *treeA, const FolderTree *treeB,
                        const ScanOverlap *overlap)
{
    // The matches that free something if their copy goes, largest first.
    struct Candidate {
        const FolderMatch *match;
        MatchDirectories::Place a;
        MatchDirectories::Place b;
    };
    std::vector<Candidate> order;
    for (const FolderMatch &match : matches) {
        if (match.category == MatchCategory::ExactDuplicate || match.category == MatchCategory::SourceAIsSuperset
            || match.category == MatchCategory::SourceBIsSuperset)
            order.push_back(Candidate{&match, {}, {}});
    }
    const auto doomedSize = [](const FolderMatch *match) {
        return match->category == MatchCategory::SourceBIsSuperset ? match->folderA.totalByteSize
                                                                  : match->folderB.totalByteSize;
    };
    std::stable_sort(order.begin(), order.end(), [&](const Candidate &left, const Candidate &right) {
        return doomedSize(left.match) > doomedSize(right.match);
    });
    const MatchDirectories directories(treeA, treeB, overlap);
    constexpr std::size_t kPiece = 1024;
    ParallelRun::run((order.size() + kPiece - 1) / kPiece, [&](std::size_t piece, bool) {
        const std::size_t last = std::min(order.size(), (piece + 1) * kPiece);
        for (std::size_t i = piece * kPiece; i < last; ++i) {
            order[i].a = directories.locate(*order[i].match, false);
            order[i].b = directories.locate(*order[i].match, true);
        }
    });

    const bool repeats = (treeA && treeA->hasRepeatedDirectories()) || (treeB && treeB->hasRepeatedDirectories());
    DeletionPlan plan(directories, treeA, treeB, !repeats && !(overlap && overlap->active()));
    for (const Candidate &candidate : order) {
        if (candidate.a.position < 0 || candidate.b.position < 0)
            continue;
        // B's copy goes, unless B holds more; an exact duplicate may lose
        // A's copy instead when B's must stay.
        const bool keepB = candidate.match->category == MatchCategory::SourceBIsSuperset;
        const MatchDirectories::Place &doomed = keepB ? candidate.a : candidate.b;
        const MatchDirectories::Place &kept = keepB ? candidate.b : candidate.a;
        if (plan.tryDelete(doomed, kept) == DeletionPlan::Outcome::Refused
            && candidate.match->category == MatchCategory::ExactDuplicate)
            plan.tryDelete(kept, doomed);
    }
    return plan.deletedBytes();
}

} // namespace qv
