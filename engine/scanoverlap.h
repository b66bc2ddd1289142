#pragma once

// Where the folders of two scans are the same directories: one root given
// twice, one root inside the other, or one reached through a link or a bind
// mount. Matching such folders with each other would present a folder as its
// own backup.

#include "foldertree.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace qv {

class ScanOverlap {
public:
    // Both trees must outlive the overlap.
    ScanOverlap(const FolderTree &a, const FolderTree &b);

    // Some folder of one scan is a directory of the other.
    bool active() const { return m_mode != Mode::None || !m_inA.empty(); }
    // Positions in the two trees: the folders are one directory, or one
    // holds the other.
    bool overlaps(int a, int b) const;

    // A key per directory over both trees: folders that reach one directory,
    // in one tree or across both, share it.
    quint64 directoryOfA(int a) const { return quint64(quint32(m_a.firstOfDirectory(a))); }
    quint64 directoryOfB(int b) const
    {
        if (!m_inA.empty() && m_inA[std::size_t(b)] >= 0)
            return directoryOfA(m_inA[std::size_t(b)]);
        return (quint64(1) << 32) | quint32(m_b.firstOfDirectory(b));
    }

private:
    // How the roots lie, by canonical path.
    enum class Mode { None, Same, BInsideA, AInsideB };

    void linkByDirectoryNumbers();
    void linkByPaths();
    void link(int a, int b);

    const FolderTree &m_a;
    const FolderTree &m_b;
    Mode m_mode = Mode::None;
    // The inner tree's relative paths as paths of the outer one.
    QStringList m_mapped;
    // The same directory in the other tree, or -1; both empty while no
    // directory of one tree is known in the other.
    std::vector<int> m_inA;
    std::vector<int> m_inB;
};

// The folders of matches over one scan or two, each located in its scan and
// keyed by the directory it reaches.
class MatchDirectories {
public:
    // `b` and `overlap` may be null for matches within one scan, `a` for
    // internal matches of B alone.
    MatchDirectories(const FolderTree *a, const FolderTree *b, const ScanOverlap *overlap)
        : m_a(a), m_b(b), m_overlap(overlap)
    {
    }

    struct Place {
        const FolderTree *tree = nullptr; // null when that scan was not given
        bool inB = false;
        int position = -1; // -1 when the folder is not in its scan
    };
    // Where folderA (`second` false) or folderB of a match lies: B holds the
    // second folder of a cross-volume match and both of an internal B one.
    Place locate(const FolderMatch &match, bool second) const;
    // One key per directory: folders that reach one directory share it.
    quint64 directory(const Place &place, int position) const;

private:
    const FolderTree *m_a;
    const FolderTree *m_b;
    const ScanOverlap *m_overlap;
};

} // namespace qv
