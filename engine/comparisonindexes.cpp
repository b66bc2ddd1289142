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
    // Runs of members read their keys and lay them out shard by shard, each
    // shard's keys in key order and so in member order; each shard then
    // numbers its own names. A key is hashed once for its shard and once
    // where its shard is built: holding the hashes would take more room than
    // a second look at the names costs time.
    constexpr std::size_t kMembersPerRun = 512;
    constexpr std::size_t kShards = std::size_t(1) << kShardBits;
    struct Key {
        const QString *name;
        int key;
        int member;
    };
    const std::size_t runs = (members.size() + kMembersPerRun - 1) / kMembersPerRun;
    std::vector<std::vector<Key>> runKeys(runs);
    std::vector<int> runShardStart(runs * (kShards + 1), 0);
    ParallelRun::run(runs, [&](std::size_t run, bool) {
        const std::size_t first = run * kMembersPerRun;
        const std::size_t last = std::min(members.size(), first + kMembersPerRun);
        const std::size_t count = std::size_t(m_firstKey[last] - m_firstKey[first]);
        std::vector<quint8> shards(count);
        int *const start = runShardStart.data() + run * (kShards + 1);
        for (std::size_t member = first; member < last; ++member) {
            auto name = folders[members[member]].descendantFiles.keyBegin();
            for (qsizetype k = m_firstKey[member]; k < m_firstKey[member + 1]; ++k, ++name) {
                const std::size_t shard = shardOf(m_hasher.hashOf(*name));
                shards[std::size_t(k - m_firstKey[first])] = quint8(shard);
                ++start[shard + 1];
            }
        }
        for (std::size_t shard = 0; shard < kShards; ++shard)
            start[shard + 1] += start[shard];
        std::vector<int> next(start, start + kShards);
        std::vector<Key> &keys = runKeys[run];
        keys.resize(count);
        for (std::size_t member = first; member < last; ++member) {
            auto name = folders[members[member]].descendantFiles.keyBegin();
            for (qsizetype k = m_firstKey[member]; k < m_firstKey[member + 1]; ++k, ++name) {
                const std::size_t shard = shards[std::size_t(k - m_firstKey[first])];
                keys[std::size_t(next[shard]++)] = Key{&*name, int(k), int(member)};
            }
        }
    });
    // Each shard numbers its names in order of first sight, counts their
    // listings up to a bound above the frequency limit, and keeps the
    // positions of the names listed few enough times.
    m_keyRefs.resize(std::size_t(m_firstKey.back()));
    ParallelRun::run(kShards, [&](std::size_t s, bool) {
        Shard &shard = m_shards[s];
        const auto eachKey = [&](auto &&use) {
            for (std::size_t run = 0; run < runs; ++run) {
                const int *start = runShardStart.data() + run * (kShards + 1);
                const Key *keys = runKeys[run].data();
                for (int i = start[s]; i < start[s + 1]; ++i)
                    use(keys[i]);
            }
        };
        std::size_t count = 0;
        for (std::size_t run = 0; run < runs; ++run) {
            const int *start = runShardStart.data() + run * (kShards + 1);
            count += std::size_t(start[s + 1] - start[s]);
        }
        shard.numbers = NameNumbers(qsizetype(count));
        std::vector<quint8> frequency;
        std::vector<int> numbers;
        numbers.reserve(count);
        eachKey([&](const Key &key) {
            const int number = shard.numbers.insert(*key.name, m_hasher.hashOf(*key.name));
            numbers.push_back(number);
            m_keyRefs[std::size_t(key.key)] = (quint32(s) << kNumberBits) | quint32(number);
            if (number == int(frequency.size()))
                frequency.push_back(0);
            quint8 &listed = frequency[std::size_t(number)];
            if (listed <= ComparisonEngine::kMaxKeyFrequency)
                ++listed;
        });
        const auto indexed = [&](int number) {
            return frequency[std::size_t(number)] <= ComparisonEngine::kMaxKeyFrequency;
        };
        // Counting sort by name number keeps each name's positions in key
        // order, which is member order.
        shard.start.assign(frequency.size() + 1, 0);
        for (const int number : numbers) {
            if (indexed(number))
                ++shard.start[std::size_t(number) + 1];
        }
        for (std::size_t i = 1; i < shard.start.size(); ++i)
            shard.start[i] += shard.start[i - 1];
        shard.positions.resize(std::size_t(shard.start.back()));
        std::vector<int> fill(shard.start.begin(), shard.start.end() - 1);
        std::size_t i = 0;
        eachKey([&](const Key &key) {
            const int number = numbers[i++];
            if (indexed(number))
                shard.positions[std::size_t(fill[std::size_t(number)]++)] = key.member;
        });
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
