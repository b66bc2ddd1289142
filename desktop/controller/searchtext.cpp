/*
 * Lowers search queries and tests texts against them, scanning ASCII text in place and handing
 * other text to QString.
 */
#include "searchtext.h"

namespace qv {

namespace {

bool isAscii(QStringView text)
{
    for (QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

char16_t asciiLower(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? char16_t(c + (u'a' - u'A')) : c;
}

} // namespace

bool loweredContains(QStringView text, QStringView loweredQuery)
{
    if (loweredQuery.isEmpty())
        return true;
    if (!isAscii(text))
        return text.toString().toLower().contains(loweredQuery);
    // Negative when the query is longer than the text, so the loop never runs: 3 characters
    // against a query of 5 give -2.
    const qsizetype last = text.size() - loweredQuery.size();
    for (qsizetype start = 0; start <= last; ++start) {
        qsizetype k = 0;
        while (k < loweredQuery.size()
               && asciiLower(text[start + k].unicode()) == loweredQuery[k].unicode())
            ++k;
        if (k == loweredQuery.size())
            return true;
    }
    return false;
}

QString trimmedLowered(const QString &query)
{
    return query.trimmed().toLower();
}

} // namespace qv
