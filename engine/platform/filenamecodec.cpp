// File names as text and back: Linux names are bytes, and the engine keeps
// them as QString. Valid UTF-8 reads as itself; every byte that is not part of
// valid UTF-8 reads as a code point of its own in a private-use range, which
// the encoder turns back into that byte.

#include "platform/platform.h"

namespace qv::platform {

namespace {

constexpr char16_t kEscapeBase = 0xEF00;

// Length of the valid UTF-8 sequence starting at `bytes[0]` (at least one byte
// above 0x7F), or 0 when it is not one. The sequence's code point goes into
// `codePoint`.
std::size_t utf8SequenceLength(const unsigned char *bytes, std::size_t available, char32_t &codePoint)
{
    const unsigned char lead = bytes[0];
    std::size_t length;
    char32_t value;
    char32_t minimum;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    if (available < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((bytes[i] & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (bytes[i] & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    codePoint = value;
    return length;
}

} // namespace

void decodeFileName(const char *bytes, std::size_t length, QString &into)
{
    const auto *data = reinterpret_cast<const unsigned char *>(bytes);
    std::size_t firstWide = 0;
    while (firstWide < length && data[firstWide] < 0x80)
        ++firstWide;
    // One UTF-16 unit per byte is always enough room.
    into.resize(qsizetype(length));
    char16_t *out = reinterpret_cast<char16_t *>(into.data());
    for (std::size_t i = 0; i < firstWide; ++i)
        out[i] = char16_t(data[i]);
    char16_t *to = out + firstWide;
    for (std::size_t i = firstWide; i < length;) {
        const unsigned char byte = data[i];
        if (byte < 0x80) {
            *to++ = char16_t(byte);
            ++i;
            continue;
        }
        char32_t codePoint = 0;
        const std::size_t sequence = utf8SequenceLength(data + i, length - i, codePoint);
        // A name that really holds one of the escape code points is escaped
        // byte by byte too, so that no two byte names read as one text.
        if (sequence == 0 || isEscapedFileNameByte(codePoint)) {
            const std::size_t bytesToEscape = sequence == 0 ? 1 : sequence;
            for (std::size_t k = 0; k < bytesToEscape; ++k)
                *to++ = char16_t(kEscapeBase + data[i + k]);
            i += bytesToEscape;
            continue;
        }
        if (codePoint >= 0x10000) {
            *to++ = QChar::highSurrogate(codePoint);
            *to++ = QChar::lowSurrogate(codePoint);
        } else {
            *to++ = char16_t(codePoint);
        }
        i += sequence;
    }
    into.truncate(qsizetype(to - out));
}

QString decodeFileName(const char *bytes, std::size_t length)
{
    QString name;
    decodeFileName(bytes, length, name);
    return name;
}

QByteArray encodeFileName(QStringView text)
{
    QByteArray bytes;
    encodeFileName(text, bytes);
    return bytes;
}

void encodeFileName(QStringView text, QByteArray &bytes)
{
    bytes.clear();
    bytes.reserve(text.size());
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = text[i].unicode();
        if (unit < 0x80) {
            bytes.append(char(unit));
            continue;
        }
        if (isEscapedFileNameByte(unit)) {
            bytes.append(char(unit - kEscapeBase));
            continue;
        }
        char32_t codePoint = unit;
        if (QChar::isHighSurrogate(unit) && i + 1 < size && QChar::isLowSurrogate(text[i + 1].unicode())) {
            codePoint = QChar::surrogateToUcs4(unit, text[i + 1].unicode());
            ++i;
        } else if (QChar::isSurrogate(unit)) {
            // A lone surrogate names no character; it is written as U+FFFD.
            codePoint = 0xFFFD;
        }
        if (codePoint < 0x800) {
            bytes.append(char(0xC0 | (codePoint >> 6)));
            bytes.append(char(0x80 | (codePoint & 0x3F)));
        } else if (codePoint < 0x10000) {
            bytes.append(char(0xE0 | (codePoint >> 12)));
            bytes.append(char(0x80 | ((codePoint >> 6) & 0x3F)));
            bytes.append(char(0x80 | (codePoint & 0x3F)));
        } else {
            bytes.append(char(0xF0 | (codePoint >> 18)));
            bytes.append(char(0x80 | ((codePoint >> 12) & 0x3F)));
            bytes.append(char(0x80 | ((codePoint >> 6) & 0x3F)));
            bytes.append(char(0x80 | (codePoint & 0x3F)));
        }
    }
}

QUrl fileUrlOf(const QString &path)
{
    // Every byte that a URL path may not hold as it is is percent-encoded;
    // a byte that is no UTF-8 stays that byte, where the URL of the text
    // would name the three bytes of its escape code point.
    return QUrl::fromEncoded("file://" + encodeFileName(path).toPercentEncoding("/!$&'()*+,;=:@"),
                             QUrl::StrictMode);
}

} // namespace qv::platform
