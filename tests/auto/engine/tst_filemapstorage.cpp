// A folder's file map (QHash<QString, FileItem>) grows its storage in small
// steps, or starts at a size its builder hints; these tests check that every
// way of filling, thinning, copying and rehashing a map keeps exactly its
// entries, and that a small map no longer takes room for 48 of them.

#include "analysisrecords.h"

#include <QtTest>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

// Bytes requested through operator new while counting is on, and of those
// the ones not yet freed; the hash allocates its tables and entry blocks that
// way. A block's size is kept in front of it so that a free knows it. Only
// the thread that fills the map counts: the test library's own threads
// allocate at times of their own.
thread_local bool countingAllocations = false;
std::atomic<std::size_t> allocatedBytes{0};
std::atomic<std::size_t> liveBytes{0};

struct alignas(std::max_align_t) BlockHeader {
    std::size_t size;
    bool counted;
};

void *allocate(std::size_t size)
{
    const bool counting = countingAllocations;
    if (counting) {
        allocatedBytes.fetch_add(size, std::memory_order_relaxed);
        liveBytes.fetch_add(size, std::memory_order_relaxed);
    }
    auto *header = static_cast<BlockHeader *>(std::malloc(sizeof(BlockHeader) + size));
    if (!header)
        throw std::bad_alloc();
    *header = {size, counting};
    return header + 1;
}

void release(void *block) noexcept
{
    if (!block)
        return;
    BlockHeader *header = static_cast<BlockHeader *>(block) - 1;
    if (header->counted)
        liveBytes.fetch_sub(header->size, std::memory_order_relaxed);
    std::free(header);
}

} // namespace

void *operator new(std::size_t size) { return allocate(size); }
void *operator new[](std::size_t size) { return allocate(size); }
void operator delete(void *block) noexcept { release(block); }
void operator delete[](void *block) noexcept { release(block); }
void operator delete(void *block, std::size_t) noexcept { release(block); }
void operator delete[](void *block, std::size_t) noexcept { release(block); }

namespace {

QString nameOf(int i)
{
    return QStringLiteral("file-%1.dat").arg(i);
}

qint64 sizeOf(int i)
{
    return qint64(i) * 7 + 1;
}

qv::FileItem itemOf(int i)
{
    qv::FileItem item;
    item.name = nameOf(i);
    item.relativePath = QStringLiteral("folder/") + item.name;
    item.size = sizeOf(i);
    if (i % 2 == 0)
        item.modificationDate = QDateTime::fromMSecsSinceEpoch(1'600'000'000'000LL + i, Qt::UTC);
    if (i % 3 == 0)
        item.sampleHash = QStringLiteral("hash-%1").arg(i);
    return item;
}

using FileMap = QHash<QString, qv::FileItem>;

FileMap mapOf(int count)
{
    FileMap map;
    for (int i = 0; i < count; ++i)
        map.emplace(nameOf(i), itemOf(i));
    return map;
}

// Fails the calling test unless `map` holds exactly the entries i for which
// present(i) holds, among 0..count-1, each with its own fields.
template <typename Present>
void verifyHolds(const FileMap &map, int count, Present present)
{
    int expected = 0;
    for (int i = 0; i < count; ++i) {
        const auto it = map.constFind(nameOf(i));
        if (!present(i)) {
            QVERIFY2(it == map.cend(), qPrintable(nameOf(i)));
            continue;
        }
        ++expected;
        QVERIFY2(it != map.cend(), qPrintable(nameOf(i)));
        const qv::FileItem want = itemOf(i);
        QCOMPARE(it->name, want.name);
        QCOMPARE(it->relativePath, want.relativePath);
        QCOMPARE(it->size, want.size);
        QCOMPARE(it->modificationDate, want.modificationDate);
        QCOMPARE(it->sampleHash, want.sampleHash);
    }
    QCOMPARE(map.size(), qsizetype(expected));
    qsizetype visited = 0;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        QCOMPARE(it.key(), it->name);
        ++visited;
    }
    QCOMPARE(visited, qsizetype(expected));
}

// Names and records made before counting starts, so that a map's inserts
// allocate only its own storage.
struct PreparedFiles {
    explicit PreparedFiles(int count)
    {
        for (int i = 0; i < count; ++i) {
            names.push_back(nameOf(i));
            items.push_back(itemOf(i));
        }
    }
    std::vector<QString> names;
    std::vector<qv::FileItem> items;
};

// Fills `map` (reserved for every file first when `reserve`) with the hint
// set, counting allocations; returns the bytes the map then holds.
std::size_t fillCounting(FileMap &map, const PreparedFiles &files, bool reserve, std::size_t hint)
{
    allocatedBytes.store(0);
    liveBytes.store(0);
    countingAllocations = true;
    if (reserve)
        map.reserve(qsizetype(files.names.size()));
    qv::fileMapEntriesHint = hint;
    for (std::size_t i = 0; i < files.names.size(); ++i)
        map.emplace(files.names[i], files.items[i]);
    qv::fileMapEntriesHint = 0;
    countingAllocations = false;
    return liveBytes.load();
}

} // namespace

// verifyHolds reports a failure from inside a helper; the test stops there too.
#define VERIFY_HOLDS(...)                      \
    do {                                       \
        verifyHolds(__VA_ARGS__);              \
        if (QTest::currentTestFailed())        \
            return;                            \
    } while (false)

class tst_FileMapStorage : public QObject {
    Q_OBJECT

private slots:
    void keepsEntriesThroughEveryChange_data()
    {
        QTest::addColumn<int>("count");
        // Around each step of growth (4, 8, 12, 16, 24, ..., 48, 80, 96) and
        // across several blocks and tables.
        for (const int count : {1, 3, 4, 5, 12, 15, 16, 17, 24, 25, 47, 48, 49, 80, 81, 97, 300, 5000})
            QTest::addRow("%d files", count) << count;
    }
    void keepsEntriesThroughEveryChange()
    {
        QFETCH(int, count);
        FileMap map = mapOf(count);
        VERIFY_HOLDS(map, count, [](int) { return true; });

        // A copy shares the table until one side changes, then each keeps its own.
        FileMap copy = map;
        for (int i = 0; i < count; i += 3)
            QCOMPARE(map.remove(nameOf(i)), true);
        VERIFY_HOLDS(map, count, [](int i) { return i % 3 != 0; });
        VERIFY_HOLDS(copy, count, [](int) { return true; });

        // Freed slots are taken again before the storage grows.
        for (int i = 0; i < count; i += 3)
            map.emplace(nameOf(i), itemOf(i));
        VERIFY_HOLDS(map, count, [](int) { return true; });

        // Growing past the original count, then squeezing into a new table.
        for (int i = count; i < 2 * count; ++i)
            map.emplace(nameOf(i), itemOf(i));
        for (int i = 0; i < 2 * count; i += 2)
            map.remove(nameOf(i));
        map.squeeze();
        VERIFY_HOLDS(map, 2 * count, [](int i) { return i % 2 == 1; });

        // A table reserved ahead for every entry fills its blocks the same way.
        FileMap reserved;
        reserved.reserve(count);
        for (int i = 0; i < count; ++i)
            reserved.emplace(nameOf(i), itemOf(i));
        VERIFY_HOLDS(reserved, count, [](int) { return true; });
    }

    void hintedMapsGrowOnFromTheirFirstBlock_data()
    {
        QTest::addColumn<int>("hint");
        QTest::addColumn<int>("count");
        QTest::newRow("exact, one entry") << 1 << 1;
        QTest::newRow("exact, ten") << 10 << 10;
        QTest::newRow("exact, one block") << 64 << 64;
        QTest::newRow("beyond a small hint") << 5 << 140;
        QTest::newRow("beyond an odd hint") << 47 << 130;
        QTest::newRow("beyond a full block") << 64 << 300;
        // Every block of a larger table starts at the hinted size.
        QTest::newRow("many blocks") << 3 << 2000;
    }
    void hintedMapsGrowOnFromTheirFirstBlock()
    {
        QFETCH(int, hint);
        QFETCH(int, count);
        FileMap map;
        qv::fileMapEntriesHint = std::size_t(hint);
        for (int i = 0; i < count; ++i)
            map.emplace(nameOf(i), itemOf(i));
        qv::fileMapEntriesHint = 0;
        VERIFY_HOLDS(map, count, [](int) { return true; });
        for (int i = 0; i < count; i += 2)
            map.remove(nameOf(i));
        for (int i = count; i < count + 40; ++i)
            map.emplace(nameOf(i), itemOf(i));
        VERIFY_HOLDS(map, count + 40, [count](int i) { return i >= count || i % 2 == 1; });
    }

    void replacingAnEntryKeepsOneCopy()
    {
        FileMap map = mapOf(20);
        qv::FileItem changed = itemOf(5);
        changed.size = 123456;
        map.insert(nameOf(5), changed);
        QCOMPARE(map.size(), qsizetype(20));
        QCOMPARE(map.value(nameOf(5)).size, qint64(123456));
        QCOMPARE(map.value(nameOf(6)).size, sizeOf(6));
    }

    void mapTakesRoomForFewEntries_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("hint");
        // Entries the blocks allocated on the way hold, added up.
        QTest::addColumn<int>("allocatedEntries");
        QTest::newRow("three files") << 3 << 0 << 4;
        QTest::newRow("ten files, growing") << 10 << 0 << 4 + 8 + 12;
        QTest::newRow("ten files, hinted") << 10 << 10 << 10;
        QTest::newRow("a full block, hinted") << 64 << 64 << 64;
        // Past a hint the block grows eight at a time: 10, 18, 26.
        QTest::newRow("twenty files past a hint of ten") << 20 << 10 << 10 + 18 + 26;
    }
    void mapTakesRoomForFewEntries()
    {
#if QT_VERSION < QT_VERSION_CHECK(6, 4, 0) || QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
        QSKIP("the file map's growth is tuned for Qt 6.4 only");
#else
        QFETCH(int, count);
        QFETCH(int, hint);
        QFETCH(int, allocatedEntries);
        using Node = QHashPrivate::Node<QString, qv::FileItem>;
        const PreparedFiles files(count);
        FileMap map;
        fillCounting(map, files, false, std::size_t(hint));
        const std::size_t bytes = allocatedBytes.load();
        // Besides the entries: the table and its one block of buckets. Qt's
        // own growth would have allocated 48 entries at the first insert.
        const std::size_t entryBytes = std::size_t(allocatedEntries) * sizeof(Node);
        QVERIFY2(bytes >= entryBytes, qPrintable(QString::number(bytes)));
        QVERIFY2(bytes < entryBytes + 512, qPrintable(QString::number(bytes)));
        QCOMPARE(map.size(), qsizetype(count));
#endif
    }

    void entriesPerBlockFollowTheTableSize_data()
    {
        QTest::addColumn<int>("files");
        QTest::addColumn<int>("perBlock");
        // One block of 128 buckets holds up to 64 entries; beyond, a table
        // has the least power of two that is at least twice the count.
        QTest::newRow("none") << 0 << 0;
        QTest::newRow("one") << 1 << 1;
        QTest::newRow("one full block") << 64 << 64;
        QTest::newRow("65 over 256 buckets") << 65 << 33;
        QTest::newRow("100 over 256 buckets") << 100 << 50;
        QTest::newRow("128 over 256 buckets") << 128 << 64;
        QTest::newRow("129 over 512 buckets") << 129 << 33;
        QTest::newRow("1000 over 2048 buckets") << 1000 << 63;
    }
    void entriesPerBlockFollowTheTableSize()
    {
#if QT_VERSION < QT_VERSION_CHECK(6, 4, 0) || QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
        QSKIP("the file map's growth is tuned for Qt 6.4 only");
#else
        QFETCH(int, files);
        QFETCH(int, perBlock);
        QCOMPARE(qv::fileMapEntriesPerBlock(std::size_t(files)), std::size_t(perBlock));
#endif
    }

    // A reserved table of many blocks, filled with its per-block hint, ends
    // with about one entry of room per entry: each of its 16 blocks holds 63
    // or a few more. Without the hint every block grows to 80.
    void hintedReservedMapKeepsLittleSpareRoom()
    {
#if QT_VERSION < QT_VERSION_CHECK(6, 4, 0) || QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
        QSKIP("the file map's growth is tuned for Qt 6.4 only");
#else
        constexpr int count = 1000;
        using Node = QHashPrivate::Node<QString, qv::FileItem>;
        const PreparedFiles files(count);
        FileMap hintedMap;
        FileMap unhintedMap;
        const std::size_t hinted = fillCounting(hintedMap, files, true, qv::fileMapEntriesPerBlock(count));
        const std::size_t unhinted = fillCounting(unhintedMap, files, true, 0);
        VERIFY_HOLDS(hintedMap, count, [](int) { return true; });
        VERIFY_HOLDS(unhintedMap, count, [](int) { return true; });
        // The table and its 16 blocks of buckets take under 4 KiB.
        const std::size_t tableBytes = 4096;
        QVERIFY2(hinted >= count * sizeof(Node), qPrintable(QString::number(hinted)));
        QVERIFY2(hinted < count * sizeof(Node) * 115 / 100 + tableBytes, qPrintable(QString::number(hinted)));
        QVERIFY2(hinted < unhinted, qPrintable(QStringLiteral("%1 / %2").arg(hinted).arg(unhinted)));
#endif
    }
};

QTEST_GUILESS_MAIN(tst_FileMapStorage)
#include "tst_filemapstorage.moc"
