// The indexes of the comparison passes: what is not inline in their header.

#include "comparisonindexes.h"

#include "comparisonengine.h"
#include "parallelrun.h"

#include <algorithm>

namespace qv::comparison {

FileKeyIndex::FileKeyIndex(const QList<FolderNode> &folders, const std::vector<int> &members, int keysPerFolder)
{
    // Each member's keys in order, laid out one member after the other; the
    // names are hashed side by side on the pool, then numbered in order.
    std::vector<qsizetype> firstKey(members.size() + 1, 0);
    for (std::size_t member = 0; member < members.size(); ++member) {
        const qsizetype files = folders[members[member]].descendantFiles.size();
        firstKey[member + 1] = firstKey[member] + std::min<qsizetype>(files, keysPerFolder);
    }
    std::vector<std::size_t> hashes(std::size_t(firstKey.back()));
    m_numbers = NameNumbers(firstKey.back());
    const auto keysOf = [&](std::size_t member, auto &&use) {
        const auto &files = folders[members[member]].descendantFiles;
        auto it = files.keyBegin();
        for (qsizetype k = firstKey[member]; k < firstKey[member + 1]; ++k, ++it)
            use(std::size_t(k), *it);
    };
    constexpr std::size_t kMembersPerRun = 512;
    ParallelRun::run((members.size() + kMembersPerRun - 1) / kMembersPerRun, [&](std::size_t run, bool) {
        const std::size_t last = std::min(members.size(), (run + 1) * kMembersPerRun);
        for (std::size_t member = run * kMembersPerRun; member < last; ++member)
            keysOf(member, [&](std::size_t k, const QString &name) { hashes[k] = m_numbers.hashOf(name); });
    });
    std::vector<int> numbers(hashes.size());
    for (std::size_t member = 0; member < members.size(); ++member) {
        keysOf(member, [&](std::size_t k, const QString &name) {
            const int number = m_numbers.insert(name, hashes[k]);
            if (number == int(m_frequency.size()))
                m_frequency.push_back(0);
            quint8 &frequency = m_frequency[std::size_t(number)];
            if (frequency <= ComparisonEngine::kMaxKeyFrequency)
                ++frequency;
            numbers[k] = number;
        });
    }
    hashes = {};
    // Counting sort by name number, filled from the back, keeps each name's
    // positions ascending.
    const auto indexed = [this](int number) {
        return m_frequency[std::size_t(number)] <= ComparisonEngine::kMaxKeyFrequency;
    };
    m_start.assign(m_frequency.size() + 1, 0);
    for (const int number : numbers) {
        if (indexed(number))
            ++m_start[std::size_t(number)];
    }
    for (std::size_t i = 1; i < m_start.size(); ++i)
        m_start[i] += m_start[i - 1];
    m_positions.resize(std::size_t(m_start.back()));
    for (std::size_t member = members.size(); member-- > 0;) {
        for (qsizetype k = firstKey[member + 1]; k-- > firstKey[member];) {
            const int number = numbers[std::size_t(k)];
            if (indexed(number))
                m_positions[std::size_t(--m_start[std::size_t(number)])] = int(member);
        }
    }
}

VoteTable::VoteTable()
{
    m_slots.reserve(ComparisonEngine::kVoteTableLimit + 1024);
}

} // namespace qv::comparison
