#pragma once

// How paths and names are written into the staged-actions scripts: as words
// that bash or PowerShell read back as exactly the path, and as visible text
// for comment and message lines, where a control character or a byte that
// is not UTF-8 would otherwise hide or rewrite what `cat` shows.

#include <QString>
#include <QStringView>

namespace qv {

// Makes `text` safe between double quotes in bash: backslash, double quote,
// dollar sign and backtick each get a backslash in front.
QString escapeBashDoubleQuoted(QString text);

// True when `text` holds a character that would disturb a terminal showing
// the script (C0 controls, DEL, C1 controls) or a file-name byte that is not
// UTF-8 (see platform::isEscapedFileNameByte).
bool holdsUnprintable(QStringView text);

// `text` with every such character written as \xHH, one escape per byte of
// its file-name encoding: ESC as \x1B, U+0085 as \xC2\x85, the undecodable
// byte 0xE9 as \xE9. Everything else is unchanged.
QString visibleText(QStringView text);

// One bash word that names exactly the bytes platform::encodeFileName gives
// for `path`: "…" as the plain form, or $'…' with \xHH escapes when the path
// holds anything holdsUnprintable finds. The path must hold neither U+0000
// nor a lone surrogate, which name no byte string.
QString bashWord(const QString &path);

// `path` with native separators, every character PowerShell ends a
// single-quoted string at doubled; for use between single quotes.
QString powerShellSingleQuoted(const QString &path);

} // namespace qv
