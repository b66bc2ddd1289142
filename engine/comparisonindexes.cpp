// The indexes of the comparison passes: what is not inline in their header.

#include "comparisonindexes.h"

#include "comparisonengine.h"

namespace qv::comparison {

FileKeyIndex::FileKeyIndex(const QList<FolderNode> &folders, const std::vector<int> &members, int keysPerFolder)
{
    std::vector<std::pair<int, int>> occurrences; // (name number, member position)
    occurrences.reserve(members.size() * 8);
    for (int member = 0; member < int(members.size()); ++member) {
        const auto &files = folders[members[std::size_t(member)]].descendantFiles;
        int taken = 0;
        for (auto it = files.keyBegin(); it != files.keyEnd() && taken < keysPerFolder; ++it, ++taken) {
            const int number = m_numbers.insert(*it);
            if (number == int(m_frequency.size()))
                m_frequency.push_back(0);
            ++m_frequency[std::size_t(number)];
            occurrences.emplace_back(number, member);
        }
    }
    // Counting sort by name number keeps each name's positions ascending.
    m_start.assign(m_frequency.size() + 1, 0);
    for (const auto &[number, member] : occurrences) {
        if (m_frequency[std::size_t(number)] <= ComparisonEngine::kMaxKeyFrequency)
            ++m_start[std::size_t(number) + 1];
    }
    for (std::size_t i = 1; i < m_start.size(); ++i)
        m_start[i] += m_start[i - 1];
    m_positions.resize(std::size_t(m_start.back()));
    std::vector<int> fill(m_start.begin(), m_start.end() - 1);
    for (const auto &[number, member] : occurrences) {
        if (m_frequency[std::size_t(number)] <= ComparisonEngine::kMaxKeyFrequency)
            m_positions[std::size_t(fill[std::size_t(number)]++)] = member;
    }
}

VoteTable::VoteTable()
{
    m_slots.reserve(ComparisonEngine::kVoteTableLimit + 1024);
}

} // namespace qv::comparison
