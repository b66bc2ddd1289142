#include "fingerprintgenerator.h"

#include "platform/platform.h"

#include <QByteArray>

#include <algorithm>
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

QString digestOf(const QByteArray &lines)
{
    platform::Sha256Hasher hasher;
    hasher.update(lines.constData(), static_cast<std::size_t>(lines.size()));
    return hasher.finalizeHex();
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

    // Sort pointers, not records: nothing is copied.
    std::sort(files.begin(), files.end(), [](const FileItem *a, const FileItem *b) { return a->name < b->name; });
    // Scratch space is kept per thread: a scan hashes every folder it has.
    thread_local std::vector<const QPair<QString, QString> *> folders;
    folders.clear();
    for (const auto &folder : subfolders)
        folders.push_back(&folder);
    std::sort(folders.begin(), folders.end(), [](const auto *a, const auto *b) { return a->first < b->first; });

    thread_local QByteArray lines;
    lines.resize(0);
    lines.reserve(qsizetype(files.size()) * 40 + subfolders.size() * 90);
    for (const FileItem *file : files) {
        lines += "F:";
        appendName(lines, file->name);
        lines += ':';
        appendNumber(lines, file->size);
        lines += '\n';
    }
    for (const auto *folder : folders) {
        lines += "D:";
        appendName(lines, folder->first);
        lines += ':';
        appendName(lines, folder->second);
        lines += '\n';
    }
    const QString digest = digestOf(lines);
    // One huge folder should not leave its lines behind in every thread.
    if (lines.capacity() > (1 << 20))
        lines = QByteArray();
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
