#include "sharedstrings.h"

#include <algorithm>

namespace qv {

using StringData = QTypedArrayData<char16_t>;

// A string's storage may start before its first character (Qt itself leaves
// it so after removing from the front), and strings that share storage may
// each cover a part of it: every write to a shared one copies it first.

QString sharedSuffix(const QString &text, qsizetype length)
{
    if (length <= 0)
        return QString();
    if (length >= text.size())
        return text;
    const QString::DataPointer &storage = text.data_ptr();
    if (!storage.isMutable())
        return text.right(length);
    StringData *data = const_cast<QString::DataPointer &>(storage).d_ptr();
    data->ref();
    char16_t *first = const_cast<char16_t *>(storage.data()) + (text.size() - length);
    return QString(QString::DataPointer(data, first, length));
}

SharedStringBlock::SharedStringBlock(qsizetype characters, qsizetype strings)
{
    const qsizetype room = characters + strings;
    if (characters < 0 || strings <= 0 || room <= 0)
        return;
    auto [data, first] = StringData::allocate(room);
    Q_CHECK_PTR(data);
    m_data = data;
    m_next = first;
    m_room = room;
}

SharedStringBlock::~SharedStringBlock()
{
    if (m_data && !m_data->deref())
        StringData::deallocate(m_data);
}

QString SharedStringBlock::add(QStringView text)
{
    const qsizetype length = text.size();
    if (length == 0 || !m_data || length + 1 > m_room)
        return text.toString();
    char16_t *first = m_next;
    std::copy_n(text.utf16(), length, first);
    first[length] = u'\0';
    m_next += length + 1;
    m_room -= length + 1;
    m_data->ref();
    return QString(QString::DataPointer(m_data, first, length));
}

QString SharedStringBlock::add(const QString &text)
{
    if (!text.data_ptr().isMutable())
        return text;
    return add(QStringView(text));
}

} // namespace qv
