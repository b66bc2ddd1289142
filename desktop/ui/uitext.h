#pragma once

// Texts that Qt would read mnemonics from ("&" marks a shortcut letter in
// buttons, check boxes, group boxes and menus) but that must show "&" itself.

#include <QString>

namespace qv::ui {

inline QString literalAmpersands(QString text)
{
    return text.replace(QLatin1Char('&'), QLatin1String("&&"));
}

} // namespace qv::ui
