// The indexes of the comparison passes: what is not inline in their header.

#include "comparisonindexes.h"

#include "comparisonengine.h"
#include "foldertree.h"
#include "parallelrun.h"

#include <algorithm>
#include <utility>

namespace qv::comparison {

FileKeyIndex::FileKeyIndex(const QList<FolderNode> &folders, const std::vector<int> &members, int keysPerFolder)
    : m_shards(std::size_t(1) << kShardBits), m_firstKey(members.size() + 1, 0)
{
    // Each member's keys in order, numbered one member after the other.
    for (std::size_t member = 0; member < members.size(); ++member) {
        const qsizetype files = folders[members[member]].descendantFiles.size();
        m_firstKey[member + 1] = m_firstKey[member] + std::min<qsizetype>(files, keysPerFolder);
    }
    // Runs of members read and hash their keys once and count them per
    // shard; then each run places its keys shard by shard, so that each
    // shard holds its keys in key order and so in member order.
    constexpr std::size_t kMembersPerRun = 512;
    constexpr std::size_t kShards = std::size_t(1) << kShardBits;
    struct Key {
        const QString *name;
        std::size_t hash;
        int key;
        int member;
    };
    const std::size_t runs = (members.size() + kMembersPerRun - 1) / kMembersPerRun;
    std::vector<std::vector<Key>> runKeys(runs);
    std::vector<int> placed(runs * kShards, 0); // (shard, run) counts, then their next entries
    ParallelRun::run(runs, [&](std::size_t run, bool) {
        const std::size_t first = run * kMembersPerRun;
        const std::size_t last = std::min(members.size(), first + kMembersPerRun);
        std::vector<Key> &keys = runKeys[run];
        keys.reserve(std::size_t(m_firstKey[last] - m_firstKey[first]));
        for (std::size_t member = first; member < last; ++member) {
            auto name = folders[members[member]].descendantFiles.keyBegin();
            for (qsizetype k = m_firstKey[member]; k < m_firstKey[member + 1]; ++k, ++name) {
                const std::size_t hash = m_hasher.hashOf(*name);
                keys.push_back(Key{&*name, hash, int(k), int(member)});
                ++placed[shardOf(hash) * runs + run];
            }
        }
    });
    std::vector<int> shardStart(kShards + 1, 0);
    int total = 0;
    for (std::size_t shard = 0; shard < kShards; ++shard) {
        shardStart[shard] = total;
        for (std::size_t run = 0; run < runs; ++run)
            total += std::exchange(placed[shard * runs + run], total);
    }
    shardStart[kShards] = total;
    std::vector<Key> entries(static_cast<std::size_t>(total));
    ParallelRun::run(runs, [&](std::size_t run, bool) {
        for (const Key &key : runKeys[run])
            entries[std::size_t(placed[shardOf(key.hash) * runs + run]++)] = key;
        runKeys[run] = {};
    });
    placed = {};
    // Each shard numbers its names in order of first sight, counts their
    // listings up to a bound above the frequency limit, and keeps the
    // positions of the names listed few enough times.
    m_keyRefs.resize(std::size_t(total));
    ParallelRun::run(kShards, [&](std::size_t s, bool) {
        Shard &shard = m_shards[s];
        const Key *const begin = entries.data() + shardStart[s];
        const Key *const end = entries.data() + shardStart[s + 1];
        shard.numbers = NameNumbers(end - begin);
        std::vector<quint8> frequency;
        std::vector<int> numbers(std::size_t(end - begin));
        for (const Key *entry = begin; entry != end; ++entry) {
            const int number = shard.numbers.insert(*entry->name, entry->hash);
            numbers[std::size_t(entry - begin)] = number;
            m_keyRefs[std::size_t(entry->key)] = (quint32(s) << kNumberBits) | quint32(number);
            if (number == int(frequency.size()))
                frequency.push_back(0);
            quint8 &count = frequency[std::size_t(number)];
            if (count <= ComparisonEngine::kMaxKeyFrequency)
                ++count;
        }
        const auto indexed = [&](int number) {
            return frequency[std::size_t(number)] <= ComparisonEngine::kMaxKeyFrequency;
        };
        // Counting sort by name number, filled from the back, keeps each
        // name's positions ascending.
        shard.start.assign(frequency.size() + 1, 0);
        for (const int number : numbers) {
            if (indexed(number))
                ++shard.start[std::size_t(number)];
        }
        for (std::size_t i = 1; i < shard.start.size(); ++i)
            shard.start[i] += shard.start[i - 1];
        shard.positions.resize(std::size_t(shard.start.back()));
        for (std::size_t i = numbers.size(); i-- > 0;) {
            if (indexed(numbers[i]))
                shard.positions[std::size_t(--shard.start[std::size_t(numbers[i])])] = begin[i].member;
        }
    });
}

AcceptedPairSet::AcceptedPairSet(const FolderTree &first, const FolderTree &second)
    : m_first(first), m_second(second), m_head(std::size_t(first.size()), -1)
{
}

void AcceptedPairSet::add(int x, int y)
{
    int &head = m_head[std::size_t(x)];
    if (head < 0)
        m_touched.push_back(x);
    m_entries.push_back(Entry{y, head});
    head = int(m_entries.size()) - 1;
}

void AcceptedPairSet::clear()
{
    for (const int x : m_touched)
        m_head[std::size_t(x)] = -1;
    m_touched.clear();
    m_entries.clear();
}

bool AcceptedPairSet::subsumes(int x, int y) const
{
    if (m_entries.empty())
        return false;
    const QString &relA = m_first.at(x).relativePathFromRoot;
    const QString &relB = m_second.at(y).relativePathFromRoot;
    for (int p = x; p >= 0; p = m_first.parent(p)) {
        if (m_head[std::size_t(p)] < 0)
            continue;
        const QString &relP = m_first.at(p).relativePathFromRoot;
        if (p == x) {
            for (int e = m_head[std::size_t(p)]; e >= 0; e = m_entries[std::size_t(e)].next) {
                if (m_second.at(m_entries[std::size_t(e)].second).relativePathFromRoot == relB)
                    return true;
            }
            continue;
        }
        // relA is relP, a slash and the tail below it (the tail is all of
        // relA below the root); the pair is subsumed when relB is the
        // accepted partner's path, a slash and the same tail.
        if (!relP.isEmpty() && !(relA.size() > relP.size() && relA[relP.size()] == QLatin1Char('/')
                                 && QStringView(relA).startsWith(relP)))
            continue;
        const QStringView tail = relP.isEmpty() ? QStringView(relA) : QStringView(relA).sliced(relP.size() + 1);
        if (!QStringView(relB).endsWith(tail))
            continue;
        const qsizetype rest = relB.size() - tail.size() - 1; // where the partner's path would end
        for (int e = m_head[std::size_t(p)]; e >= 0; e = m_entries[std::size_t(e)].next) {
            const QString &relQ = m_second.at(m_entries[std::size_t(e)].second).relativePathFromRoot;
            if (relQ.isEmpty() ? rest < 0 || (rest == 0 && relB[0] == QLatin1Char('/'))
                               : rest == relQ.size() && relB[rest] == QLatin1Char('/')
                        && QStringView(relB).startsWith(relQ))
                return true;
        }
    }
    return false;
}

VoteTable::VoteTable()
{
    m_slots.reserve(ComparisonEngine::kVoteTableLimit + 1024);
}

} // namespace qv::comparison
