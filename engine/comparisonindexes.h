#pragma once

// The indexes that the comparison passes search for candidate pairs: folders
// grouped by fingerprint or name, the sampled file names of a list of folders
// with the folders that list them, and the table of votes per folder pair.
// Internal to the comparison engine.

#include "analysisrecords.h"

#include <QHash>
#include <QList>
#include <QString>

#include <cstddef>
#include <utility>
#include <vector>

namespace qv {
class FolderTree;
}

namespace qv::comparison {

// An ordered pair of folders, by their positions in the caller's lists; (x, y)
// and (y, x) are different keys. Positions stand in for the folders' ids: they
// are as unique within a call and make the vote table and the seen-pair set a
// table of plain integers.
struct PairKey {
    int first = 0;
    int second = 0;

    quint64 packed() const { return (quint64(quint32(first)) << 32) | quint32(second); }
};

// File names numbered in order of first sight, in an open-addressing table
// of (hash check, number) whose names point into the folders' own file maps:
// a look-up hashes the name once and copies nothing, and a slot takes eight
// bytes. The folders outlive it.
class NameNumbers {
public:
    // Room for `expected` names without growing. The table is filled to at
    // most three quarters.
    explicit NameNumbers(qsizetype expected = 0) : m_seed(qGlobalQHashSeed())
    {
        std::size_t size = 16;
        while (3 * size < 4 * (std::size_t(expected) + 1))
            size *= 2;
        m_slots.resize(size);
        m_names.reserve(std::size_t(expected));
    }

    std::size_t hashOf(const QString &name) const { return qHash(name, m_seed); }

    // The name's number, a new one (the count so far) when it was absent;
    // `hash` is hashOf(name).
    int insert(const QString &name, std::size_t hash)
    {
        if (4 * (m_names.size() + 1) > 3 * m_slots.size())
            grow();
        Slot &slot = m_slots[probe(name, hash)];
        if (slot.number < 0) {
            slot = Slot{check(hash), int(m_names.size())};
            m_names.push_back(&name);
        }
        return slot.number;
    }

    // -1 when the name was never inserted; `hash` is hashOf(name).
    int find(const QString &name, std::size_t hash) const { return m_slots[probe(name, hash)].number; }
    int find(const QString &name) const { return find(name, hashOf(name)); }

private:
    struct Slot {
        quint32 check = 0;
        int number = -1;
    };

    static quint32 check(std::size_t hash) { return quint32(quint64(hash) >> 32) ^ quint32(hash); }

    std::size_t probe(const QString &name, std::size_t hash) const
    {
        const std::size_t mask = m_slots.size() - 1;
        const quint32 wanted = check(hash);
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot &slot = m_slots[i];
            if (slot.number < 0 || (slot.check == wanted && *m_names[std::size_t(slot.number)] == name))
                return i;
        }
    }

    void grow()
    {
        std::vector<Slot> old(m_slots.size() * 2);
        old.swap(m_slots);
        const std::size_t mask = m_slots.size() - 1;
        for (const Slot &slot : old) {
            if (slot.number < 0)
                continue;
            std::size_t i = hashOf(*m_names[std::size_t(slot.number)]) & mask;
            while (m_slots[i].number >= 0)
                i = (i + 1) & mask;
            m_slots[i] = slot;
        }
    }

    std::size_t m_seed;
    std::vector<Slot> m_slots;
    std::vector<const QString *> m_names;
};

// Folders of one list grouped under a text key (fingerprint or lower-cased
// name), each group in input order and the groups in order of first
// appearance. Groups are chains through one array and the keys are numbered
// in a table of their hashes, computed beforehand (side by side, by the
// caller), so building the index costs one probe per folder and no list per
// group. The keys outlive the index.
class GroupIndex {
public:
    struct Group {
        int head = -1;
        int tail = -1;
        int size = 0;
    };

    // Room for `expected` keys without growing.
    GroupIndex(qsizetype listSize, qsizetype expected) : m_numbers(expected), m_next(std::size_t(listSize), -1)
    {
        m_groups.reserve(std::size_t(expected));
    }

    std::size_t hashOf(const QString &key) const { return m_numbers.hashOf(key); }

    // `hash` is hashOf(key).
    void add(const QString &key, std::size_t hash, int position)
    {
        const int number = m_numbers.insert(key, hash);
        if (number == int(m_groups.size())) {
            m_groups.push_back(Group{position, position, 1});
            return;
        }
        Group &group = m_groups[std::size_t(number)];
        m_next[std::size_t(group.tail)] = position;
        group.tail = position;
        ++group.size;
    }

    const Group *find(const QString &key, std::size_t hash) const
    {
        const int number = m_numbers.find(key, hash);
        return number < 0 ? nullptr : &m_groups[std::size_t(number)];
    }

    // Groups in order of first appearance.
    const std::vector<Group> &groups() const { return m_groups; }
    int next(int position) const { return m_next[std::size_t(position)]; }

    // The first `limit` members of a group.
    void members(const Group &group, int limit, std::vector<int> &out) const
    {
        out.clear();
        for (int position = group.head; position >= 0 && int(out.size()) < limit; position = next(position))
            out.push_back(position);
    }

private:
    NameNumbers m_numbers; // key to its group's number
    std::vector<Group> m_groups;
    std::vector<int> m_next;
};

// The sampled file names (first keys of each folder's direct files) of a list
// of folders, and for every name listed by few enough folders the positions
// of those folders, ascending. The names are split into shards by their hash,
// each numbered and laid out on its own, so that the index is built side by
// side on the analysis pool; within a shard the positions of all names live
// in one array.
class FileKeyIndex {
public:
    // `members` are positions in `folders`; each lists its first
    // `keysPerFolder` file names.
    FileKeyIndex(const QList<FolderNode> &folders, const std::vector<int> &members, int keysPerFolder);

    // Positions of the members that list `name`; empty for a name too common
    // or not listed at all.
    std::pair<const int *, const int *> positions(const QString &name) const
    {
        const std::size_t hash = m_hasher.hashOf(name);
        const std::size_t shard = shardOf(hash);
        return positionsOf(shard, m_shards[shard].numbers.find(name, hash));
    }

    // The member's keys are numbered from keysBegin(member) up to
    // keysBegin(member + 1), in the order of its file map.
    qsizetype keysBegin(std::size_t member) const { return m_firstKey[member]; }
    // What positions() gives for the key's own name, without hashing it.
    std::pair<const int *, const int *> positionsOfKey(qsizetype key) const
    {
        const quint32 ref = m_keyRefs[std::size_t(key)];
        return positionsOf(ref >> kNumberBits, int(ref & ((quint32(1) << kNumberBits) - 1)));
    }

private:
    // A shard numbers at most 2^26 names, far more than any list's keys.
    static constexpr int kNumberBits = 26;
    static constexpr int kShardBits = 6;
    // The top bits of the hash, which the shard's own table does not use
    // for its slots while it stays below 2^58 of them.
    static std::size_t shardOf(std::size_t hash) { return hash >> (sizeof(std::size_t) * 8 - kShardBits); }

    struct Shard {
        NameNumbers numbers;
        std::vector<int> start;
        std::vector<int> positions;
    };

    std::pair<const int *, const int *> positionsOf(std::size_t shard, int number) const
    {
        if (number < 0)
            return {nullptr, nullptr};
        const Shard &held = m_shards[shard];
        const int *base = held.positions.data();
        return {base + held.start[std::size_t(number)], base + held.start[std::size_t(number) + 1]};
    }

    NameNumbers m_hasher; // holds no name: the hash every shard uses
    std::vector<Shard> m_shards;
    std::vector<qsizetype> m_firstKey;
    std::vector<quint32> m_keyRefs; // shard and number of each key's name
};

// Accepted pairs of folders, the first of `first`, the second of `second`,
// by their positions, and the test whether a pair lies at the same relative
// position inside both folders of one (or is one): the first folder's listed
// ancestors are walked up, and only those that were accepted compare paths,
// so a test costs no hashing and no allocation.
class AcceptedPairSet {
public:
    AcceptedPairSet(const FolderTree &first, const FolderTree &second);

    void add(int x, int y);
    void clear();
    bool subsumes(int x, int y) const;

private:
    struct Entry {
        int second;
        int next;
    };

    const FolderTree &m_first;
    const FolderTree &m_second;
    std::vector<int> m_head; // per first folder its newest entry, or -1
    std::vector<Entry> m_entries;
    std::vector<int> m_touched; // first folders with entries
};

// Votes per pair in order of first vote, so that reading the table does not
// depend on hash iteration order.
class VoteTable {
public:
    struct Entry {
        PairKey key;
        int votes = 0;
    };

    VoteTable();

    void vote(PairKey key)
    {
        int &slot = m_slots[key.packed()];
        if (slot == 0) {
            m_entries.push_back(Entry{key, 0});
            slot = int(m_entries.size());
        }
        ++m_entries[std::size_t(slot - 1)].votes;
    }

    qsizetype size() const { return qsizetype(m_entries.size()); }
    const std::vector<Entry> &entries() const { return m_entries; }

private:
    QHash<quint64, int> m_slots;
    std::vector<Entry> m_entries;
};

} // namespace qv::comparison
