/*
 * Works out which folders of two scans are the same directory or lie one within the other. The
 * constructor first links folders by device and inode number, then compares the canonical root
 * paths, and when one root equals or contains the other it also links folders by mapped path. The
 * overlap test reads both results: the path mode with its mapped paths, and the link tables. The
 * match locator at the end turns a match's folders into tree positions and gives each a directory
 * key, which goes through the overlap when there is one.
 */
#include "scanoverlap.h"

#include <QDir>
#include <QFileInfo>

namespace qv {

namespace {

// canonicalFilePath returns an empty string for a path that does not exist, so such a root is
// compared by its cleaned text, with links unresolved.
QString canonicalOrClean(const QString &path)
{
    if (path.isEmpty())
        return {};
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}

// The path of `inner` below `outer`, or a null string when it is not below it.
QString offsetInside(const QString &inner, const QString &outer)
{
    // "/" already ends in the separator the general test looks for after the prefix, so "/a" below
    // "/" would fail there.
    if (outer == QLatin1String("/"))
        return inner.size() > 1 && inner.startsWith(QLatin1Char('/')) ? inner.mid(1) : QString();
    // The length test keeps the index in range, and the slash test stops "/data2" from counting as
    // inside "/data"; "/data/x" gives "x".
    if (inner.size() <= outer.size() || !inner.startsWith(outer) || inner[outer.size()] != QLatin1Char('/'))
        return {};
    return inner.mid(outer.size() + 1);
}

// Each folder's position in the outer tree.
QStringList mapInto(const QList<FolderNode> &inner, const QString &offset)
{
    QStringList mapped;
    mapped.reserve(inner.size());
    for (const FolderNode &folder : inner) {
        // A slash goes in only between two non-empty parts: with offset "x", the root maps to "x"
        // and "sub" to "x/sub".
        mapped.append(folder.relativePathFromRoot.isEmpty() || offset.isEmpty()
                          ? offset + folder.relativePathFromRoot
                          : offset + QLatin1Char('/') + folder.relativePathFromRoot);
    }
    return mapped;
}

int rootOf(const FolderTree &tree)
{
    return tree.find(QStringView());
}

} // namespace

ScanOverlap::ScanOverlap(const FolderTree &a, const FolderTree &b) : m_a(a), m_b(b)
{
    // Runs before any return below, so roots with unrelated paths still get their links, and these
    // take precedence because link() keeps the first entry.
    linkByDirectoryNumbers();
    const int rootA = rootOf(a);
    const int rootB = rootOf(b);
    if (rootA < 0 || rootB < 0)
        return;
    const QString pathA = canonicalOrClean(a.at(rootA).path);
    const QString pathB = canonicalOrClean(b.at(rootB).path);
    if (pathA.isEmpty() || pathB.isEmpty())
        return;
    if (pathA == pathB) {
        m_mode = Mode::Same;
        m_mapped = mapInto(b.folders(), QString());
        linkByPaths();
    } else if (const QString offset = offsetInside(pathB, pathA); !offset.isNull()) {
        m_mode = Mode::BInsideA;
        m_mapped = mapInto(b.folders(), offset);
        linkByPaths();
    } else if (const QString offset = offsetInside(pathA, pathB); !offset.isNull()) {
        m_mode = Mode::AInsideB;
        m_mapped = mapInto(a.folders(), offset);
        linkByPaths();
    }
}

void ScanOverlap::link(int a, int b)
{
    // Both tables are sized at the first link, so an empty table means no links at all, which
    // active() relies on.
    if (m_inA.empty()) {
        m_inA.assign(std::size_t(m_b.size()), -1);
        m_inB.assign(std::size_t(m_a.size()), -1);
    }
    // The two directions are filled independently: when several folders reach one directory, the
    // entries need not point back at each other.
    if (m_inA[std::size_t(b)] < 0)
        m_inA[std::size_t(b)] = a;
    if (m_inB[std::size_t(a)] < 0)
        m_inB[std::size_t(a)] = b;
}

// One lookup per folder of B: a directory reached from both scans has the
// same device and inode number in both, whatever paths lead to it.
void ScanOverlap::linkByDirectoryNumbers()
{
    for (int b = 0; b < m_b.size(); ++b) {
        const FolderNode &folder = m_b.at(b);
        if (const int a = m_a.findDirectory(folder.deviceNumber, folder.inodeNumber); a >= 0)
            link(a, b);
    }
}

// For scans whose folders carry no directory numbers: the inner tree's
// folders at their mapped paths in the outer one.
void ScanOverlap::linkByPaths()
{
    const bool bIsInner = m_mode != Mode::AInsideB;
    const FolderTree &outer = bIsInner ? m_a : m_b;
    for (int inner = 0; inner < int(m_mapped.size()); ++inner) {
        const int found = outer.find(m_mapped[inner]);
        if (found < 0)
            continue;
        if (bIsInner)
            link(found, inner);
        else
            link(inner, found);
    }
}

bool ScanOverlap::overlaps(int a, int b) const
{
    const QString &pathA = m_a.at(a).relativePathFromRoot;
    const QString &pathB = m_b.at(b).relativePathFromRoot;
    switch (m_mode) {
    case Mode::None:
        break;
    case Mode::Same:
        if (pathsNestOrCoincide(pathA, pathB))
            return true;
        break;
    case Mode::BInsideA:
        if (pathsNestOrCoincide(pathA, m_mapped[b]))
            return true;
        break;
    case Mode::AInsideB:
        if (pathsNestOrCoincide(m_mapped[a], pathB))
            return true;
        break;
    }
    // Paths alone found nothing; the links may still, but unsized tables must not be indexed.
    if (m_inA.empty())
        return false;
    // B's folder seen in A, or A's folder seen in B, set beside the other.
    if (const int sameInA = m_inA[std::size_t(b)]; sameInA >= 0
        && pathsNestOrCoincide(pathA, m_a.at(sameInA).relativePathFromRoot))
        return true;
    if (const int sameInB = m_inB[std::size_t(a)]; sameInB >= 0
        && pathsNestOrCoincide(m_b.at(sameInB).relativePathFromRoot, pathB))
        return true;
    return false;
}

MatchDirectories::Place MatchDirectories::locate(const FolderMatch &match, bool second) const
{
    Place place;
    switch (match.scope) {
    case MatchScope::InternalA:
        place.inB = false;
        break;
    case MatchScope::InternalB:
        place.inB = true;
        break;
    default:
        place.inB = second;
        break;
    }
    place.tree = place.inB ? m_b : m_a;
    // Without a tree the position stays -1.
    if (place.tree)
        place.position = place.tree->find((second ? match.folderB : match.folderA).relativePathFromRoot);
    return place;
}

quint64 MatchDirectories::directory(const Place &place, int position) const
{
    if (m_overlap)
        return place.inB ? m_overlap->directoryOfB(position) : m_overlap->directoryOfA(position);
    // Bit 32 keeps the scans apart: position 5 gives key 5 in A and 4294967301 in B. The place
    // must have a tree here.
    return (quint64(place.inB) << 32) | quint32(place.tree->firstOfDirectory(position));
}

} // namespace qv
