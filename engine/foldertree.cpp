/*
 * Turns a flat folder list into lookup tables, so that a folder can be found by relative path or
 * by device and inode, and its parent and subfolders read by position. The constructor fills
 * everything once; later queries just read. Results are positions in the list, and the tables hold
 * hashes and positions while the paths stay in the caller's nodes. Path and directory lookups
 * share one scheme: a power-of-two table probed slot by slot until a match or a free slot.
 */
#include "foldertree.h"

#include "parallelrun.h"

#include <QHashFunctions>

#include <algorithm>
#include <bit>

namespace qv {

namespace {

bool liesInside(QStringView path, QStringView ancestor)
{
    // The slash check keeps "ab" from counting as inside "a". An empty ancestor would demand a
    // leading slash, so pathsNestOrCoincide handles the root before calling this.
    return path.size() > ancestor.size() && path.startsWith(ancestor) && path[ancestor.size()] == QLatin1Char('/');
}

// The path one component up; empty for a folder of the root.
QStringView parentPath(QStringView path)
{
    const qsizetype cut = path.lastIndexOf(QLatin1Char('/'));
    return cut < 0 ? QStringView() : path.first(cut);
}

std::size_t directoryHash(quint64 device, quint64 inode)
{
    return std::size_t((device * 0x9E3779B97F4A7C15ull) ^ (inode * 0xC2B2AE3D27D4EB4Full) ^ (inode >> 29));
}

// Runs work(first, last) over the positions in pieces, side by side on the
// analysis pool for a large list.
template <typename Work>
void inPieces(int count, Work work)
{
    constexpr int kPiece = 8192;
    // Rounds up: 20000 folders give 3 pieces, the last covering 16384 to 19999. An empty list
    // still runs one piece, over an empty range.
    const int pieces = (count + kPiece - 1) / kPiece;
    ParallelRun::run(std::size_t(std::max(pieces, 1)), [&](std::size_t piece, bool) {
        const int first = int(piece) * kPiece;
        work(first, std::min(count, first + kPiece));
    });
}

std::size_t tableSizeFor(int count)
{
    // A power of two lets the probes wrap with a mask, and more than half of the slots stay free,
    // which is what ends a probe for an absent key. A count of 5 gives 12, rounded up to 16.
    return std::bit_ceil(std::size_t(count) * 2 + 2);
}

} // namespace

bool pathsNestOrCoincide(QStringView p, QStringView q)
{
    return p.isEmpty() || q.isEmpty() || p == q || liesInside(p, q) || liesInside(q, p);
}

FolderTree::FolderTree(const QList<FolderNode> &folders)
    : m_folders(&folders), m_base(folders.constData()), m_seed(qGlobalQHashSeed()),
      m_parent(std::size_t(folders.size()), -1)
{
    // Paths come first because linkParents looks up ancestors through find, which reads that
    // table.
    indexPaths();
    linkParents();
    indexDirectories();
}

void FolderTree::indexPaths()
{
    const int count = size();
    std::vector<std::size_t> hashes(static_cast<std::size_t>(count));
    inPieces(count, [&](int first, int last) {
        for (int f = first; f < last; ++f)
            hashes[std::size_t(f)] = qHash(QStringView(m_base[f].relativePathFromRoot), m_seed);
    });
    m_paths.assign(tableSizeFor(count), Slot{});
    const std::size_t mask = m_paths.size() - 1;
    // Insertion runs serially in list order, which is what makes the first of two equal paths win;
    // the hashing above has no such order and can be split.
    for (int f = 0; f < count; ++f) {
        const std::size_t hash = hashes[std::size_t(f)];
        const QStringView path(m_base[f].relativePathFromRoot);
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            Slot &slot = m_paths[i];
            if (slot.position < 0) {
                slot = Slot{hash, f};
                break;
            }
            if (slot.hash == hash && QStringView(m_base[slot.position].relativePathFromRoot) == path)
                break; // the same path twice: the first stands
        }
    }
}

void FolderTree::linkParents()
{
    const int count = size();
    // Each parent by cutting the path one component at a time until a listed
    // folder is found; a scan lists every parent, so one cut is the rule.
    inPieces(count, [&](int first, int last) {
        for (int f = first; f < last; ++f) {
            QStringView ancestor(m_base[f].relativePathFromRoot);
            while (!ancestor.isEmpty()) {
                ancestor = parentPath(ancestor);
                if (const int parent = find(ancestor); parent >= 0 && parent != f) {
                    // Each folder writes its own element, so the pieces need no lock.
                    m_parent[std::size_t(f)] = parent;
                    break;
                }
            }
        }
    });
    // Child lists lie end to end in m_children, and m_childStart[p] to m_childStart[p + 1] bounds
    // those of p. With parents -1, 0, 0, 1 the counts become starts 0, 2, 3, 3, 3 and the children
    // 1, 2, 3.
    m_childStart.assign(std::size_t(count) + 1, 0);
    for (int f = 0; f < count; ++f) {
        if (const int parent = m_parent[std::size_t(f)]; parent >= 0)
            ++m_childStart[std::size_t(parent) + 1];
    }
    for (int f = 0; f < count; ++f)
        m_childStart[std::size_t(f) + 1] += m_childStart[std::size_t(f)];
    m_children.resize(std::size_t(m_childStart.back()));
    // A copy serves as write cursors, since the starts must survive for children(). Going through
    // the folders in ascending order keeps siblings in list order.
    std::vector<int> fill(m_childStart.begin(), m_childStart.end() - 1);
    for (int f = 0; f < count; ++f) {
        if (const int parent = m_parent[std::size_t(f)]; parent >= 0)
            m_children[std::size_t(fill[std::size_t(parent)]++)] = f;
    }
}

void FolderTree::indexDirectories()
{
    const int count = size();
    struct Numbers {
        quint64 device;
        quint64 inode;
    };
    std::vector<Numbers> numbers(static_cast<std::size_t>(count));
    std::atomic<bool> known{false};
    inPieces(count, [&](int first, int last) {
        bool any = false;
        for (int f = first; f < last; ++f) {
            numbers[std::size_t(f)] = Numbers{m_base[f].deviceNumber, m_base[f].inodeNumber};
            any = any || m_base[f].deviceNumber != 0 || m_base[f].inodeNumber != 0;
        }
        if (any)
            known.store(true, std::memory_order_relaxed);
    });
    // Leaves m_directories empty, which findDirectory checks before it probes.
    if (!known.load(std::memory_order_relaxed))
        return;
    m_directories.assign(tableSizeFor(count), Slot{});
    const std::size_t mask = m_directories.size() - 1;
    for (int f = 0; f < count; ++f) {
        const auto [device, inode] = numbers[std::size_t(f)];
        // Folders with unknown numbers would otherwise all pass for one directory.
        if (device == 0 && inode == 0)
            continue;
        const std::size_t hash = directoryHash(device, inode);
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            Slot &slot = m_directories[i];
            if (slot.position < 0) {
                slot = Slot{hash, f};
                break;
            }
            const Numbers &other = numbers[std::size_t(slot.position)];
            if (other.device == device && other.inode == inode) {
                // Built at the first repeat, with every folder standing for itself. If positions
                // 2, 5 and 9 are one directory, 5 and 9 both map to 2, because repeats are not
                // inserted and the slot keeps the earliest position.
                if (m_firstOfDirectory.empty()) {
                    m_firstOfDirectory.resize(std::size_t(count));
                    for (int g = 0; g < count; ++g)
                        m_firstOfDirectory[std::size_t(g)] = g;
                }
                m_firstOfDirectory[std::size_t(f)] = slot.position;
                break;
            }
        }
    }
}

// The hash must come from qHash with m_seed, as in indexPaths. Comparing it first spares most text
// comparisons, but the path itself decides.
int FolderTree::probePath(QStringView path, std::size_t hash) const
{
    const std::size_t mask = m_paths.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot &slot = m_paths[i];
        if (slot.position < 0)
            return -1;
        if (slot.hash == hash && QStringView(m_base[slot.position].relativePathFromRoot) == path)
            return slot.position;
    }
}

int FolderTree::find(QStringView relativePath) const
{
    return probePath(relativePath, qHash(relativePath, m_seed));
}

std::span<const int> FolderTree::children(int position) const
{
    // The extra last element of m_childStart makes position + 1 valid for the last folder too. The
    // span points into the tree and must not outlive it.
    const int *base = m_children.data();
    return {base + m_childStart[std::size_t(position)], base + m_childStart[std::size_t(position) + 1]};
}

int FolderTree::probeDirectory(quint64 device, quint64 inode, std::size_t hash) const
{
    const std::size_t mask = m_directories.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot &slot = m_directories[i];
        if (slot.position < 0)
            return -1;
        const FolderNode &folder = m_base[slot.position];
        if (slot.hash == hash && folder.deviceNumber == device && folder.inodeNumber == inode)
            return slot.position;
    }
}

int FolderTree::findDirectory(quint64 device, quint64 inode) const
{
    if (m_directories.empty() || (device == 0 && inode == 0))
        return -1;
    return probeDirectory(device, inode, directoryHash(device, inode));
}

// Say "m" is the same directory as the earlier "a". The paths "a/x" and "m" do not nest, but the
// first path of "m" is "a", which holds "a/x", so the answer is true. All four pairings of own and
// first paths are tried, because either side may be the repeated one.
bool FolderTree::nestThroughRepeats(int x, int y) const
{
    const QStringView pathX(at(x).relativePathFromRoot);
    const QStringView pathY(at(y).relativePathFromRoot);
    if (pathsNestOrCoincide(pathX, pathY))
        return true;
    if (m_firstOfDirectory.empty())
        return false;
    // Each of the two may also be reached through its first path.
    const QStringView firstX(at(firstOfDirectory(x)).relativePathFromRoot);
    const QStringView firstY(at(firstOfDirectory(y)).relativePathFromRoot);
    return pathsNestOrCoincide(firstX, firstY) || pathsNestOrCoincide(firstX, pathY)
        || pathsNestOrCoincide(pathX, firstY);
}

} // namespace qv
