#pragma once

// The engine's only window onto the operating system. Everything above this
// header is portable; platform_linux.cpp implements it for Linux.

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QUrl>
#include <QtGlobal>

#include <atomic>
#include <cstddef>
#include <functional>
#include <vector>

namespace qv::platform {

// File names and paths as text. Linux names are bytes: valid UTF-8 reads as
// itself, and every byte b that is not part of valid UTF-8 reads as the
// code point U+EF00 + b (U+EF80 to U+EFFF). A name whose UTF-8 really holds
// one of those code points is read byte by byte the same way, so two byte
// names never read as one text, and encodeFileName gives back the exact
// bytes of any decoded name or path. Text from elsewhere encodes as UTF-8.
constexpr bool isEscapedFileNameByte(char32_t codePoint) { return codePoint >= 0xEF80 && codePoint <= 0xEFFF; }
QString decodeFileName(const char *bytes, std::size_t length);
// The same into `into`, reusing its room.
void decodeFileName(const char *bytes, std::size_t length, QString &into);
QByteArray encodeFileName(QStringView text);
// The same into `into`, reusing its room.
void encodeFileName(QStringView text, QByteArray &into);
// The file URL of an absolute path, with the path's own bytes percent-encoded,
// for handing a path to a program that takes URLs.
QUrl fileUrlOf(const QString &path);

// One entry of a listed directory, handed to the listing callback by value.
struct RawDirEntry {
    QString name;
    // The name for the time of the callback: `name`'s text, or the listing's
    // own copy where `EntryNames::ViewsOnly` leaves `name` empty.
    QStringView nameView;
    QString absolutePath;
    bool isDirectory = false;
    bool isSymlink = false;
    bool isHidden = false;
    bool isPackage = false;
    qint64 size = 0;
    qint64 modifiedMsecs = 0;
    bool hasModifiedTime = false;
    // Names the file has in all (hard links) where its attributes were read:
    // regular and special files; 0 for directories and links.
    quint32 linkCount = 0;
};

using DirEntryCallback = std::function<void(RawDirEntry &&)>;

// Which delivered entries carry `absolutePath`.
enum class EntryPaths : quint8 {
    All,
    // Only directories that are not packages: for a walk that descends into
    // subdirectories and keeps no more than the names of everything else,
    // which then pays for no path string per file.
    SubdirectoriesOnly,
};

// Whether delivered entries carry `name` as a string of their own.
enum class EntryNames : quint8 {
    Strings,
    // Only `nameView`: for a walk that stores names its own way, which then
    // pays for no string per entry.
    ViewsOnly,
};

// An open directory. A walk opens each subdirectory through its parent's
// handle, so the system resolves one name instead of the whole path, and
// neither depth nor the length of the path limits what can be opened.
class DirectoryHandle {
public:
    DirectoryHandle() = default;
    // Opens `path`, following links; a path longer than the system resolves
    // in one call is opened a piece at a time.
    explicit DirectoryHandle(const QString &path);
    // Opens the subdirectory `name` of `parent`, without following a link.
    DirectoryHandle(const DirectoryHandle &parent, QStringView name);
    ~DirectoryHandle();
    DirectoryHandle(DirectoryHandle &&other) noexcept;
    DirectoryHandle &operator=(DirectoryHandle &&other) noexcept;
    DirectoryHandle(const DirectoryHandle &) = delete;
    DirectoryHandle &operator=(const DirectoryHandle &) = delete;

    bool isOpen() const { return m_descriptor >= 0; }
    // The directory's device and inode number as the open directory tells
    // them (a mount point's are those of the mounted directory); false when
    // the handle is not open.
    bool identify(quint64 &deviceNumber, quint64 &inodeNumber) const;

private:
    friend class DirectoryListingAccess;
    int m_descriptor = -1;
};

// How a listing of an open directory ended.
enum class ListingOutcome : quint8 {
    // Every entry was read.
    Complete,
    // The directory could not be read to its end, or an entry's attributes
    // could not be read though the entry is there: what it holds is not
    // known in full. What could be read was delivered.
    Incomplete,
    Cancelled,
    NotOpen,
};

// Lists one directory, calling `callback` once per delivered entry on the
// calling thread, in the order the system returns them. "." and ".." never
// arrive; names starting with "." are hidden and skipped when `skipHidden`.
// Regular files carry size, time and link count, special files their time
// and link count; plain directories and links carry none of them (packages
// their time); an entry that is gone before its attributes are read is left
// out. Names are decoded by decodeFileName, so every name arrives as a text
// of its own. The cancellation flag is tested before each batch and each
// entry. `paths` says which entries get `absolutePath` (the listed path, "/"
// and the name); the others leave it empty. `names` says whether they get
// `name`. A handle is listed once.
ListingOutcome enumerateDirectoryFast(const DirectoryHandle &directory, const QString &directoryPath,
                                      bool skipHidden, const std::atomic<bool> &cancelled,
                                      const DirEntryCallback &callback, EntryPaths paths = EntryPaths::All,
                                      EntryNames names = EntryNames::Strings);

// The same for a directory opened by its path. Returns false when the
// directory could not be opened or the listing was cancelled, true otherwise.
bool enumerateDirectoryFast(const QString &directoryPath, bool skipHidden,
                            const std::atomic<bool> &cancelled,
                            const DirEntryCallback &callback,
                            EntryPaths paths = EntryPaths::All,
                            EntryNames names = EntryNames::Strings);

// How many directories one walk may keep open at once, leaving the process
// room for its other files and for a second walk.
qsizetype spareDirectoryHandles();

// One directory read in full with its names sorted byte-wise, for walks that
// must visit entries in a fixed order whatever order the file system returns
// them in. Types come from the directory itself; sizes and times are asked
// only for the entries a caller reads, so a walk that stops early stops paying.
// Names starting with "." are left out when `skipHidden` is set.
class SortedDirectoryListing {
public:
    enum class Kind : quint8 { Directory, Package, Symlink, Other };

    SortedDirectoryListing(const QString &directoryPath, bool skipHidden);
    // The subdirectory at `index` of an open listing.
    SortedDirectoryListing(const SortedDirectoryListing &parent, qsizetype index, bool skipHidden);
    ~SortedDirectoryListing();
    SortedDirectoryListing(const SortedDirectoryListing &) = delete;
    SortedDirectoryListing &operator=(const SortedDirectoryListing &) = delete;

    // False when the directory could not be opened; it then has no entries.
    bool isOpen() const { return m_descriptor >= 0; }
    // False when it was opened but could not be read to its end.
    bool isComplete() const { return m_complete; }
    qsizetype count() const { return qsizetype(m_entries.size()); }
    Kind kind(qsizetype index) const;
    // The entry's name, decoded by decodeFileName.
    QString name(qsizetype index) const;
    // Size (regular files only), modification time and link count of one
    // entry, without following links; false when the entry has gone since
    // the listing.
    bool readAttributes(qsizetype index, RawDirEntry &entry) const;

private:
    void readAll(bool skipHidden);

    struct Entry {
        quint32 offset;
        quint16 length;
        quint8 type;
    };
    int m_descriptor = -1;
    bool m_complete = false;
    QByteArray m_names;
    std::vector<Entry> m_entries;
};

// `path` made absolute against the working directory, and cleaned.
QString absoluteCleanPath(const QString &path);

// True when both paths lie on one device, and when either cannot be examined.
bool arePathsOnSamePhysicalVolume(const QString &pathA, const QString &pathB);

void setWorkerThreadQoS();

// Tells the heap that the calling thread is about to make about `bytes` more
// of small allocations that it keeps. The C library grows the heap of every
// thread but the first one page at a time, each step a system call under the
// process's memory-map lock, which the page faults and steps of the other
// threads then wait for; told ahead, the heap grows in steps of 120 KiB.
void expectHeapUse(std::size_t bytes);

void adviseSequentialRead(int fileDescriptor);

// What a path names once symbolic links are followed.
enum class FileKind : quint8 {
    Missing, // nothing is there, or it cannot be examined
    Regular,
    Directory,
    Other, // a device, a FIFO or a socket
};
FileKind fileKindAt(const QString &path);

// A regular file open for reading. Opening never waits, whatever the path
// names by then, and anything but a regular file is refused on the open
// handle itself, so a file swapped for a FIFO or a device after it was listed
// is not read, and no reader hangs on it. Failures keep the system's error
// number for qt_error_string().
class RegularFileReader {
public:
    enum class Links : quint8 { Follow, Refuse };
    enum class Opening : quint8 { Opened, NotRegular, Failed };

    RegularFileReader() = default;
    ~RegularFileReader();
    RegularFileReader(const RegularFileReader &) = delete;
    RegularFileReader &operator=(const RegularFileReader &) = delete;

    // With `Links::Refuse` a path whose last part is a symbolic link fails.
    Opening open(const QString &path, Links links);
    // The size when it was opened.
    qint64 size() const { return m_size; }
    // Up to `length` bytes from the current position, or from `offset`;
    // 0 at the end, -1 on an error.
    qint64 read(char *buffer, qint64 length);
    qint64 readAt(qint64 offset, char *buffer, qint64 length);
    int descriptor() const { return m_descriptor; }
    int systemError() const { return m_error; }

private:
    int m_descriptor = -1;
    qint64 m_size = 0;
    int m_error = 0;
};

// A new file that takes the place of a target in one rename: until commit()
// the target stays as it was, and a replacement that is not committed is
// removed. A target that is a symbolic link has its final target replaced,
// so the link stays; an existing target's permissions carry over, and one
// that may not be written is not replaced. Every step reports failure, with
// the system's error number for qt_error_string().
class FileReplacement {
public:
    explicit FileReplacement(const QString &targetPath);
    ~FileReplacement();
    FileReplacement(const FileReplacement &) = delete;
    FileReplacement &operator=(const FileReplacement &) = delete;

    // Creates the new file beside the target.
    bool open();
    bool write(const char *data, std::size_t length);
    // Writes the file through to the disk, closes it and renames it over the target.
    bool commit();
    int systemError() const { return m_error; }

private:
    bool fail();

    QByteArray m_target;
    QByteArray m_temporary;
    int m_descriptor = -1;
    int m_error = 0;
    bool m_committed = false;
};

// Streaming SHA-256 ending in 64 lower-case hexadecimal digits. Move-only.
// A null data pointer is ignored. finalizeHex() spends the hasher: a second
// call, like any call on a moved-from hasher, answers an empty text.
class Sha256Hasher {
public:
    Sha256Hasher();
    ~Sha256Hasher();
    Sha256Hasher(Sha256Hasher &&other) noexcept;
    Sha256Hasher &operator=(Sha256Hasher &&other) noexcept;
    Sha256Hasher(const Sha256Hasher &) = delete;
    Sha256Hasher &operator=(const Sha256Hasher &) = delete;

    void update(const void *data, std::size_t length);
    QString finalizeHex();

private:
    void *m_context = nullptr;
};

// The SHA-256 digest of `length` bytes at `data` in lower-case hexadecimal,
// as a Sha256Hasher fed them at once gives it (a null pointer, no bytes).
QString sha256Hex(const void *data, std::size_t length);

// Byte counts for people: one decimal, powers of 1000, the user's locale.
QString formatFileSize(qint64 bytes);

struct HardwareCapabilities {
    QString osLabel;
    QString cpuLabel;
    int logicalThreads = 1;
    int performanceCores = 1;
    bool sha256Accelerated = false;
    QString cryptoBackend;
    QString filesystemBackend;
    QString uiBackend;

    QString summaryLine() const;
};

HardwareCapabilities detectCapabilities();

} // namespace qv::platform
