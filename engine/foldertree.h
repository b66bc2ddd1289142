#pragma once

// The folders of one scan as a tree, found through their relative paths, and
// the folders that reach one directory twice (a bind mount inside the tree).

#include "analysisrecords.h"

#include <QList>
#include <QStringView>

#include <cstddef>
#include <span>
#include <vector>

namespace qv {

class FolderTree {
public:
    // The list must outlive the tree and stay unchanged. Large lists are
    // indexed on the analysis pool.
    explicit FolderTree(const QList<FolderNode> &folders);

    const QList<FolderNode> &folders() const { return *m_folders; }
    int size() const { return int(m_parent.size()); }
    const FolderNode &at(int position) const { return m_base[position]; }
    // The position of a node of the list itself (not of a copy).
    int positionOf(const FolderNode &node) const { return int(&node - m_base); }
    // -1 when no folder has that relative path.
    int find(QStringView relativePath) const;
    // The direct subfolders in list order. A folder whose parent is missing
    // from the list hangs below its nearest listed ancestor, so that walking
    // a subtree meets every folder below it.
    std::span<const int> children(int position) const;
    // The nearest listed ancestor; -1 for a folder with none.
    int parent(int position) const { return m_parent[std::size_t(position)]; }

    // Some directory is reached by two folders of the list.
    bool hasRepeatedDirectories() const { return !m_firstOfDirectory.empty(); }
    // The first folder of the list that is the same directory, or the
    // position itself.
    int firstOfDirectory(int position) const
    {
        return m_firstOfDirectory.empty() ? position : m_firstOfDirectory[std::size_t(position)];
    }
    // The first folder with that device and inode number; -1 when none is
    // listed or the numbers are unknown (both 0).
    int findDirectory(quint64 device, quint64 inode) const;
    // The two folders are one directory, or one holds the other, when the
    // directories reached twice are taken into account (their paths alone
    // may say neither).
    bool nestThroughRepeats(int x, int y) const;

private:
    // Open addressing over hashes computed beforehand: positions keyed by
    // relative path, or by directory numbers.
    struct Slot {
        std::size_t hash = 0;
        int position = -1;
    };

    void indexPaths();
    void linkParents();
    void indexDirectories();
    int probePath(QStringView path, std::size_t hash) const;
    int probeDirectory(quint64 device, quint64 inode, std::size_t hash) const;

    const QList<FolderNode> *m_folders;
    const FolderNode *m_base;
    std::size_t m_seed;
    std::vector<Slot> m_paths;
    std::vector<Slot> m_directories; // empty while no folder has numbers
    std::vector<int> m_parent;
    std::vector<int> m_childStart;
    std::vector<int> m_children;
    std::vector<int> m_firstOfDirectory; // empty while no directory repeats
};

// One folder is the other or lies inside it, by relative paths of one tree
// (the empty path is the root and holds everything).
bool pathsNestOrCoincide(QStringView p, QStringView q);

} // namespace qv
