#include "fingerprintgenerator.h"

#include "platform/platform.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>
#include <vector>

namespace qv {

namespace {

// Names are written with a backslash doubled and a line feed as "\n", so no
// name can pose as the end of its line and the start of another one; names
// without those two characters are written unchanged.
void appendName(QByteArray &out, const QString &name)
{
    // Most names are plain ASCII: copy those without a temporary.
    const char16_t *chars = reinterpret_cast<const char16_t *>(name.constData());
    const qsizetype length = name.size();
    bool ascii = true;
    bool special = false;
    for (qsizetype i = 0; i < length && ascii; ++i) {
        ascii = chars[i] < 0x80;
        special = special || chars[i] == u'\\' || chars[i] == u'\n';
    }
    if (ascii && !special) {
        const qsizetype at = out.size();
        out.resize(at + length);
        char *to = out.data() + at;
        for (qsizetype i = 0; i < length; ++i)
            to[i] = char(chars[i]);
        return;
    }
    if (ascii) {
        for (qsizetype i = 0; i < length; ++i) {
            const char c = char(chars[i]);
            if (c == '\\')
                out.append("\\\\", 2);
            else if (c == '\n')
                out.append("\\n", 2);
            else
                out.append(c);
        }
        return;
    }
    if (!name.contains(QLatin1Char('\\')) && !name.contains(QLatin1Char('\n'))) {
        out += name.toUtf8();
        return;
    }
    QString escaped;
    escaped.reserve(length + 8);
    for (const QChar c : name) {
        if (c == QLatin1Char('\\'))
            escaped += QLatin1String("\\\\");
        else if (c == QLatin1Char('\n'))
            escaped += QLatin1String("\\n");
        else
            escaped += c;
    }
    out += escaped.toUtf8();
}

void appendNumber(QByteArray &out, qint64 value)
{
    char digits[24];
    char *end = digits + sizeof digits;
    char *p = end;
    // Work in unsigned so that the most negative value needs no special case.
    quint64 magnitude = value < 0 ? 0 - quint64(value) : quint64(value);
    do {
        *--p = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (value < 0)
        *--p = '-';
    out.append(p, end - p);
}

// Writes `name` as appendName does, at `to`, which has room for 3 bytes per
// UTF-16 unit of it (the most that escaping or UTF-8 takes); returns the end.
char *writeName(char *to, const QString &name)
{
    const char16_t *chars = reinterpret_cast<const char16_t *>(name.constData());
    const qsizetype length = name.size();
    char *const start = to;
    for (qsizetype i = 0; i < length; ++i) {
        const char16_t c = chars[i];
        if (c >= 0x80) {
            // Rare: the general form, through a buffer of the thread's own.
            thread_local QByteArray encoded;
            encoded.resize(0);
            appendName(encoded, name);
            std::memcpy(start, encoded.constData(), std::size_t(encoded.size()));
            return start + encoded.size();
        }
        if (c == u'\\') {
            *to++ = '\\';
            *to++ = '\\';
        } else if (c == u'\n') {
            *to++ = '\\';
            *to++ = 'n';
        } else {
            *to++ = char(c);
        }
    }
    return to;
}

// Writes `value` in decimal at `to`, which has room for 20 bytes; returns the end.
char *writeNumber(char *to, qint64 value)
{
    char digits[20];
    char *p = digits + sizeof digits;
    quint64 magnitude = value < 0 ? 0 - quint64(value) : quint64(value);
    do {
        *--p = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (value < 0)
        *to++ = '-';
    const std::size_t count = std::size_t(digits + sizeof digits - p);
    std::memcpy(to, p, count);
    return to + count;
}

// Qt's case-sensitive order of texts: by UTF-16 unit, a prefix first.
bool lessByUnits(const char16_t *x, qsizetype xSize, const char16_t *y, qsizetype ySize)
{
    const qsizetype common = std::min(xSize, ySize);
    for (qsizetype i = 0; i < common; ++i) {
        if (x[i] != y[i])
            return x[i] < y[i];
    }
    return xSize < ySize;
}

// A name to sort by, with its first eight units packed so that comparing the
// numbers compares those units (missing ones count as 0): most comparisons
// then end without reaching the name's own memory.
struct SortKey {
    quint64 head[2];
    const char16_t *chars;
    qsizetype size;
    const void *record;
};

SortKey sortKeyOf(const QString &name, const void *record)
{
    SortKey key{{0, 0}, reinterpret_cast<const char16_t *>(name.constData()), name.size(), record};
    const qsizetype packed = std::min<qsizetype>(key.size, 8);
    for (qsizetype i = 0; i < packed; ++i)
        key.head[i / 4] |= quint64(key.chars[i]) << (16 * (3 - i % 4));
    return key;
}

void sortByName(std::vector<SortKey> &keys)
{
    std::sort(keys.begin(), keys.end(), [](const SortKey &a, const SortKey &b) {
        if (a.head[0] != b.head[0])
            return a.head[0] < b.head[0];
        if (a.head[1] != b.head[1])
            return a.head[1] < b.head[1];
        return lessByUnits(a.chars, a.size, b.chars, b.size);
    });
}

QString digestOf(const QByteArray &lines)
{
    return platform::sha256Hex(lines.constData(), static_cast<std::size_t>(lines.size()));
}

} // namespace

QString FingerprintGenerator::emptyFolderFingerprint()
{
    return QStringLiteral("empty-folder");
}

namespace {

QString merkleOf(std::vector<const FileItem *> &files, const QList<QPair<QString, QString>> &subfolders)
{
    if (files.empty() && subfolders.isEmpty())
        return FingerprintGenerator::emptyFolderFingerprint();

    // Sort keys that point at the records: nothing is copied. Scratch space
    // is kept per thread: a scan hashes every folder it has.
    thread_local std::vector<SortKey> fileKeys;
    fileKeys.clear();
    for (const FileItem *file : files)
        fileKeys.push_back(sortKeyOf(file->name, file));
    sortByName(fileKeys);
    thread_local std::vector<SortKey> folderKeys;
    folderKeys.clear();
    for (const auto &folder : subfolders)
        folderKeys.push_back(sortKeyOf(folder.first, &folder));
    sortByName(folderKeys);

    // The lines are written into room sized for the longest they can be.
    qsizetype room = 0;
    for (const FileItem *file : files)
        room += 3 * file->name.size() + 24;
    for (const auto &folder : subfolders)
        room += 3 * (folder.first.size() + folder.second.size()) + 4;
    thread_local QByteArray lines;
    lines.resize(room);
    char *const start = lines.data();
    char *to = start;
    for (const SortKey &key : fileKeys) {
        const auto *file = static_cast<const FileItem *>(key.record);
        *to++ = 'F';
        *to++ = ':';
        to = writeName(to, file->name);
        *to++ = ':';
        to = writeNumber(to, file->size);
        *to++ = '\n';
    }
    for (const SortKey &key : folderKeys) {
        const auto *folder = static_cast<const QPair<QString, QString> *>(key.record);
        *to++ = 'D';
        *to++ = ':';
        to = writeName(to, folder->first);
        *to++ = ':';
        to = writeName(to, folder->second);
        *to++ = '\n';
    }
    lines.resize(to - start);
    const QString digest = digestOf(lines);
    // One huge folder should not leave its lines behind in every thread.
    if (lines.capacity() > (1 << 20))
        lines = QByteArray();
    if (fileKeys.capacity() > (1 << 15))
        fileKeys = std::vector<SortKey>();
    if (folderKeys.capacity() > (1 << 15))
        folderKeys = std::vector<SortKey>();
    return digest;
}

} // namespace

QString FingerprintGenerator::generateMerkleFingerprint(const QList<FileItem> &files,
                                                        const QList<QPair<QString, QString>> &subfolders)
{
    std::vector<const FileItem *> pointers;
    pointers.reserve(static_cast<std::size_t>(files.size()));
    for (const FileItem &file : files)
        pointers.push_back(&file);
    return merkleOf(pointers, subfolders);
}

QString FingerprintGenerator::merkleFingerprintOfFileMap(const QHash<QString, FileItem> &files,
                                                        const QList<QPair<QString, QString>> &subfolders)
{
    thread_local std::vector<const FileItem *> pointers;
    pointers.clear();
    for (const FileItem &file : files)
        pointers.push_back(&file);
    return merkleOf(pointers, subfolders);
}

QString FingerprintGenerator::generateFingerprint(const QHash<QString, FileItem> &files)
{
    if (files.isEmpty())
        return emptyFolderFingerprint();

    QList<QString> keys = files.keys();
    std::sort(keys.begin(), keys.end());

    QByteArray lines;
    lines.reserve(keys.size() * 40);
    for (const QString &key : keys) {
        appendName(lines, key);
        lines += ':';
        appendNumber(lines, files.value(key).size);
        lines += '\n';
    }
    return digestOf(lines);
}

} // namespace qv
