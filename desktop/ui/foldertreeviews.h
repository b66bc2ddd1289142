#pragma once

// How the result views set up and open a tree view on a FolderTreeModel.

#include <QModelIndexList>

class QTreeView;

namespace qv::ui {

// How many rows a column that fits its contents measures (the visible ones
// first): every measured row lays out its text, and a view lays out its
// columns whenever it opens folders, so measuring Qt's default of 1000 rows
// per column made opening a large tree take a third of a second.
inline constexpr int kMeasuredContentRows = 100;

// Below this width the Folder column stops stretching to the view's width
// and the view scrolls sideways instead: status, counterpart, files and size
// take more than the 440-pixel single tree and each half of the dual tree at
// the window's first size, and squeezed the folder names to nothing.
inline constexpr int kFolderColumnFloor = 200;

// The five columns' resize modes: Folder stretches (down to
// kFolderColumnFloor), Counterpart is interactive, the others fit their
// contents (measured on kMeasuredContentRows rows); the last column does not
// stretch.
void setFolderColumnResizeModes(QTreeView *view);

// The dual-tree view's full set-up: alternating rows of one height, animated
// expansion also on double click, one whole row selected at a time, the
// column resize modes and Counterpart 150 px.
void configureFolderTreeView(QTreeView *view);

// Opens every folder of `parentsFirst`, a list of the view's top folder
// followed by folders below it, each after its parent. A tree view lays out
// its rows, sizes its columns and animates for every visible folder it opens,
// one by one, which takes seconds for thousands of folders; a folder under a
// closed one is only noted. So the top folder is closed while the others
// open, deepest first, and opening it again lays out the tree once.
void expandFolders(QTreeView *view, const QModelIndexList &parentsFirst);

} // namespace qv::ui
