#pragma once

// The glyphs that Theme::symbolIcon paints; the program ships no image files.

namespace qv::ui {

enum class SymbolIcon : int {
    Folder = 0,
    FolderFilled = 1,
    Drive = 2,
    CheckCircle = 3,
    ArrowUpRightCircle = 4,
    ArrowDownLeftCircle = 5,
    ArrowsCircle = 6,
    Swap = 7,
    Play = 8,
    Stop = 9,
    Open = 10,
    Save = 11,
    Document = 12,
    Settings = 13,
    Search = 14,
    Copy = 15,
    Reveal = 16,
    Trash = 17,
    ArrowRight = 18,
    ArrowLeft = 19,
    SplitView = 20,
    Scale = 21,
    Hierarchy = 22,
    Outline = 23,
    List = 24,
    Chip = 25,
    Warning = 26,
};

} // namespace qv::ui
