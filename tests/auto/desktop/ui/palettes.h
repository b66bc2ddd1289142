#pragma once

// The two palettes the widget tests run under: a light one and a dark one,
// each with a highlight of its own so that the accent colour can be told
// apart from every fixed colour.

#include <QApplication>
#include <QColor>
#include <QPalette>

namespace uitest {

inline QPalette lightPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0xEC, 0xEC, 0xEC));
    palette.setColor(QPalette::WindowText, QColor(0x1D, 0x1D, 0x1F));
    palette.setColor(QPalette::Highlight, QColor(0x33, 0x66, 0xCC));
    return palette;
}

inline QPalette darkPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0x1E, 0x1E, 0x20));
    palette.setColor(QPalette::WindowText, QColor(0xF2, 0xF2, 0xF7));
    palette.setColor(QPalette::Highlight, QColor(0xE0, 0x60, 0x20));
    return palette;
}

inline void usePalette(bool dark)
{
    QApplication::setPalette(dark ? darkPalette() : lightPalette());
}

} // namespace uitest
