#pragma once

#include <QString>
#include <QStringView>

namespace qv {

// The last `length` characters of `text` as a string that shares its storage
// instead of copying it: a folder's relative path and name are the ends of
// its absolute path. A string without storage of its own (a literal, raw
// data) is copied.
QString sharedSuffix(const QString &text, qsizetype length);

// Strings that live together, such as the names of one folder's files, in one
// allocation: each costs its characters and a terminator rather than a heap
// block with a header of its own. The strings handed out are ordinary QStrings
// that share the allocation; the last one of them frees it. Writing to one of
// them copies it first, as with any shared string.
class SharedStringBlock {
public:
    // Room for `characters` characters in all, terminators not counted, in at
    // most `strings` strings.
    SharedStringBlock(qsizetype characters, qsizetype strings);
    ~SharedStringBlock();
    SharedStringBlock(const SharedStringBlock &) = delete;
    SharedStringBlock &operator=(const SharedStringBlock &) = delete;

    // Copies `text` into the block. Adding more than the room announced
    // falls back to a string of its own.
    QString add(QStringView text);
    // The same for a string, except that one without storage of its own (a
    // literal) costs nothing as it is and is returned unchanged.
    QString add(const QString &text);

private:
    QTypedArrayData<char16_t> *m_data = nullptr;
    char16_t *m_next = nullptr;
    qsizetype m_room = 0;
};

} // namespace qv
