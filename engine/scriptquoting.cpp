#include "scriptquoting.h"

#include "platform/platform.h"

#include <QDir>

namespace qv {

namespace {

bool isControl(char16_t unit)
{
    return unit < 0x20 || (unit >= 0x7F && unit <= 0x9F);
}

bool isUnprintable(char16_t unit)
{
    return isControl(unit) || platform::isEscapedFileNameByte(unit);
}

void appendByteEscape(QString &out, unsigned char byte)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    out += QLatin1String("\\x");
    out += QLatin1Char(digits[byte >> 4]);
    out += QLatin1Char(digits[byte & 0x0F]);
}

// The file-name bytes of one unprintable unit, each as \xHH.
void appendEscapedUnit(QString &out, char16_t unit)
{
    for (const char byte : platform::encodeFileName(QStringView(&unit, 1)))
        appendByteEscape(out, static_cast<unsigned char>(byte));
}

} // namespace

QString escapeBashDoubleQuoted(QString text)
{
    // Backslashes first, so that the backslashes added after are not doubled.
    text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    text.replace(QLatin1Char('"'), QLatin1String("\\\""));
    text.replace(QLatin1Char('$'), QLatin1String("\\$"));
    text.replace(QLatin1Char('`'), QLatin1String("\\`"));
    return text;
}

bool holdsUnprintable(QStringView text)
{
    for (const QChar c : text) {
        if (isUnprintable(c.unicode()))
            return true;
    }
    return false;
}

QString visibleText(QStringView text)
{
    if (!holdsUnprintable(text))
        return text.toString();
    QString out;
    out.reserve(text.size() + 16);
    for (const QChar c : text) {
        if (isUnprintable(c.unicode()))
            appendEscapedUnit(out, c.unicode());
        else
            out += c;
    }
    return out;
}

QString bashWord(const QString &path)
{
    if (!holdsUnprintable(path))
        return QLatin1Char('"') + escapeBashDoubleQuoted(path) + QLatin1Char('"');
    // Inside $'…' only the backslash and the single quote are special; \xHH
    // takes at most two digits, so a digit after it stays a character.
    QString word = QStringLiteral("$'");
    word.reserve(path.size() + 16);
    for (const QChar c : path) {
        const char16_t unit = c.unicode();
        if (isUnprintable(unit))
            appendEscapedUnit(word, unit);
        else if (unit == u'\\' || unit == u'\'')
            word += QLatin1Char('\\') + c;
        else
            word += c;
    }
    word += QLatin1Char('\'');
    return word;
}

QString powerShellSingleQuoted(const QString &path)
{
    const QString text = QDir::toNativeSeparators(path);
    QString quoted;
    quoted.reserve(text.size() + 8);
    for (const QChar c : text) {
        quoted += c;
        // PowerShell ends a single-quoted string at any of these; doubling keeps it literal.
        if (c == u'\'' || c == u'\u2018' || c == u'\u2019' || c == u'\u201A' || c == u'\u201B')
            quoted += c;
    }
    return quoted;
}

} // namespace qv
