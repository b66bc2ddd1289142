#pragma once

// How the result views set up a tree view on a FolderTreeModel.

class QTreeView;

namespace qv::ui {

// The five columns' resize modes: Folder stretches, Counterpart is
// interactive, the others fit their contents.
void setFolderColumnResizeModes(QTreeView *view);

// The dual-tree view's full set-up: alternating rows of one height, animated
// expansion also on double click, one whole row selected at a time, the
// column resize modes, the last column not stretched and Counterpart 150 px.
void configureFolderTreeView(QTreeView *view);

} // namespace qv::ui
