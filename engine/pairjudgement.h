#pragma once

// Samples of folders and the judgement of one folder pair: a folder's files
// as a sorted sample (a fresh walk of its subtree or its stored files), the
// comparison of two samples file by file, the comparison of two whole folders
// from the scans' records, and the cache that lets the candidates of one run
// share samples. Internal to the comparison engine.

#include "analysisrecords.h"

#include <QString>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace qv {
class FolderTree;
}

namespace qv::comparison {

// One side's sample: its files sorted by path relative to the folder, as
// (path, item) pairs into storage that outlives the comparison of the pair.
struct Sample {
    std::vector<FileItem> owned; // files of a fresh walk
    std::vector<std::pair<const QString *, const FileItem *>> files;
    bool cut = false; // the folder holds files beyond the sample
    bool unread = false; // a directory of the walk could not be read to its end
};

// The folder's files as a sample of at most `limit` files (0: all of them).
Sample loadSample(const FolderNode &node, int limit, bool ignoreHidden);

// Compares the samples of two folders file by file. A pair whose walks did
// not read every folder is never shown equal or one holding the other.
// Without `examples` the match lists no files.
std::optional<FolderMatch> judgeSamples(const FolderNode &a, const Sample &sampleA, const FolderNode &b,
                                        const Sample &sampleB, MatchScope scope, const AnalyzerSettings &settings,
                                        bool examples);

// A folder whose files do not all fit in a sample: a cut sample says nothing
// of the files beyond it, so such a pair is judged on whole folders.
bool exceedsSample(const FolderNode &node);

// Compares the folders at positions `a` of `treeA` and `b` of `treeB` on
// every file below them, from the scans' records.
std::optional<FolderMatch> judgeWholeFolders(const FolderTree &treeA, int a, const FolderTree &treeB, int b,
                                             const AnalyzerSettings &settings, MatchScope scope, bool examples);

// Samples that several partial candidates of one run share, loaded once: a
// folder's subtree is walked again only if its sample had to be dropped.
// Each sample is kept until the folder's last candidate has been taken, and
// never beyond a bound on the files held.
class SampleCache {
public:
    // The folders are those of `first` and `second` (one tree may be both),
    // which outlive the cache.
    SampleCache(const FolderTree &first, const FolderTree &second, int limit, bool ignoreHidden);

    // One call per candidate that names the folder, before any is taken.
    void expect(const FolderNode &node) { ++m_entries[slotOf(node)].uses; }

    // The samples of `nodes` (any number of times each), loading the missing
    // ones side by side on the analysis pool: their walks are independent.
    std::vector<std::shared_ptr<const Sample>> get(const std::vector<const FolderNode *> &nodes);

    // A candidate naming the folder has been taken (evaluated or skipped).
    void release(const FolderNode &node);

private:
    static constexpr qsizetype kMaxHeldFiles = 200000;
    struct Entry {
        std::shared_ptr<const Sample> sample;
        int uses = 0;
        int loading = -1; // within get(): the first request that loads it
    };
    // Entries by position, the second tree's after the first's.
    std::size_t slotOf(const FolderNode &node) const;

    const FolderTree &m_first;
    const FolderTree &m_second;
    int m_limit;
    bool m_ignoreHidden;
    qsizetype m_heldFiles = 0;
    std::vector<Entry> m_entries;
};

} // namespace qv::comparison
