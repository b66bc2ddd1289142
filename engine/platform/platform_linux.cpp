// Linux implementation of the engine's platform services.

#include "platform/platform.h"
#include "platform/linuxprobe.h"
#include "platform/pathopening.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSet>
#include <QStringList>
#include <QSysInfo>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <dirent.h>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <thread>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#elif defined(__aarch64__)
#include <asm/hwcap.h>
#include <sys/auxv.h>
#endif

namespace qv::platform {

namespace {

constexpr std::size_t kListingBufferSize = 65536;
constexpr unsigned kStatxMask = STATX_TYPE | STATX_SIZE | STATX_MTIME | STATX_NLINK;
constexpr int kStatxFlags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT;

class DescriptorGuard {
public:
    explicit DescriptorGuard(int descriptor) : m_descriptor(descriptor) {}
    ~DescriptorGuard()
    {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
    }
    DescriptorGuard(const DescriptorGuard &) = delete;
    DescriptorGuard &operator=(const DescriptorGuard &) = delete;
    int get() const { return m_descriptor; }

private:
    int m_descriptor;
};

const QSet<QString> &packageExtensions()
{
    static const QSet<QString> extensions{
        QStringLiteral("app"),           QStringLiteral("bundle"),       QStringLiteral("framework"),
        QStringLiteral("kext"),          QStringLiteral("plugin"),       QStringLiteral("pkg"),
        QStringLiteral("mpkg"),          QStringLiteral("xcodeproj"),    QStringLiteral("xcworkspace"),
        QStringLiteral("photoslibrary"), QStringLiteral("photolibrary"), QStringLiteral("musiclibrary"),
        QStringLiteral("tvlibrary"),     QStringLiteral("rtfd"),         QStringLiteral("pages"),
        QStringLiteral("numbers"),       QStringLiteral("key"),          QStringLiteral("appex"),
        QStringLiteral("xpc"),           QStringLiteral("prefpane"),     QStringLiteral("qlgenerator"),
        QStringLiteral("scptd"),         QStringLiteral("fcpbundle"),    QStringLiteral("logicx"),
        QStringLiteral("band"),          QStringLiteral("imovielibrary"),
    };
    return extensions;
}

// Linux has no notion of a system package, so only the extension list decides.
bool isPackageDirectoryName(QStringView name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == name.size() - 1)
        return false;
    return packageExtensions().contains(name.sliced(dot + 1).toString().toLower());
}

qint64 statxMsecs(const struct statx_timestamp &time)
{
    return qint64(time.tv_sec) * 1000 + qint64(time.tv_nsec) / 1000000;
}

enum class Attributes : quint8 {
    Filled,
    // The entry is no longer there.
    Gone,
    // The entry is there, but its attributes cannot be read (a directory
    // that may be listed but not searched, an I/O error).
    Unreadable,
};

// Fills type, size, time and link count from one statx answer.
Attributes fillFromStatx(int directory, const char *name, RawDirEntry &entry)
{
    struct statx attributes;
    if (::statx(directory, name, kStatxFlags, kStatxMask, &attributes) != 0)
        return errno == ENOENT ? Attributes::Gone : Attributes::Unreadable;
    if (attributes.stx_mask & STATX_TYPE) {
        const unsigned type = attributes.stx_mode & S_IFMT;
        entry.isDirectory = type == S_IFDIR;
        entry.isSymlink = type == S_IFLNK;
        if (type == S_IFREG && (attributes.stx_mask & STATX_SIZE))
            entry.size = qint64(attributes.stx_size);
        if (type != S_IFDIR && type != S_IFLNK && (attributes.stx_mask & STATX_NLINK))
            entry.linkCount = attributes.stx_nlink;
    }
    if (attributes.stx_mask & STATX_MTIME) {
        entry.modifiedMsecs = statxMsecs(attributes.stx_mtime);
        entry.hasModifiedTime = true;
    }
    return Attributes::Filled;
}

// A listed name as text, into `name`: ASCII, as most names are, is widened in
// place, in the room `name` already has; anything else goes through the
// lossless decoder.
void decodeName(const char *rawName, std::size_t length, QString &name)
{
    for (std::size_t i = 0; i < length; ++i) {
        if (static_cast<unsigned char>(rawName[i]) >= 0x80) {
            decodeFileName(rawName, length, name);
            return;
        }
    }
    name.resize(qsizetype(length));
    char16_t *to = reinterpret_cast<char16_t *>(name.data());
    for (std::size_t i = 0; i < length; ++i)
        to[i] = char16_t(rawName[i]);
}

bool isDotOrDotDot(const char *name, std::size_t length)
{
    return name[0] == '.' && (length == 1 || (length == 2 && name[1] == '.'));
}

// The buffer that one listing reads its records into. A thread keeps one
// between listings: a fresh one would be fresh pages, each a fault under the
// process's memory-map lock for every folder. A listing started while the
// thread's buffer is lent out gets one of its own.
class ListingBuffer {
public:
    ListingBuffer() : m_buffer(std::move(spare())) {
        if (!m_buffer)
            m_buffer.reset(new char[kListingBufferSize]);
    }
    ~ListingBuffer() { spare() = std::move(m_buffer); }
    ListingBuffer(const ListingBuffer &) = delete;
    ListingBuffer &operator=(const ListingBuffer &) = delete;
    char *get() const { return m_buffer.get(); }

private:
    static std::unique_ptr<char[]> &spare()
    {
        thread_local std::unique_ptr<char[]> kept;
        return kept;
    }
    std::unique_ptr<char[]> m_buffer;
};

// Opens a directory by its path with `flags`, following links.
int openDirectoryPath(const QString &path, int flags)
{
    const QByteArray encoded = encodeFileName(path);
    if (encoded.isEmpty())
        return -1;
    return openAnyLength(encoded, flags | O_DIRECTORY | O_CLOEXEC);
}

} // namespace

class DirectoryListingAccess {
public:
    static int descriptorOf(const DirectoryHandle &handle) { return handle.m_descriptor; }
};

DirectoryHandle::DirectoryHandle(const QString &path) : m_descriptor(openDirectoryPath(path, O_RDONLY)) {}

DirectoryHandle::DirectoryHandle(const DirectoryHandle &parent, QStringView name)
{
    if (!parent.isOpen() || name.isEmpty())
        return;
    thread_local QByteArray encoded;
    encodeFileName(name, encoded);
    // A link put in place of the directory since it was listed is not followed.
    m_descriptor = ::openat(parent.m_descriptor, encoded.constData(),
                            O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
}

DirectoryHandle::~DirectoryHandle()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

DirectoryHandle::DirectoryHandle(DirectoryHandle &&other) noexcept
    : m_descriptor(std::exchange(other.m_descriptor, -1))
{
}

DirectoryHandle &DirectoryHandle::operator=(DirectoryHandle &&other) noexcept
{
    if (this != &other) {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
        m_descriptor = std::exchange(other.m_descriptor, -1);
    }
    return *this;
}

bool DirectoryHandle::identify(quint64 &deviceNumber, quint64 &inodeNumber) const
{
    struct stat attributes;
    if (m_descriptor < 0 || ::fstat(m_descriptor, &attributes) != 0)
        return false;
    deviceNumber = quint64(attributes.st_dev);
    inodeNumber = quint64(attributes.st_ino);
    return true;
}

ListingOutcome enumerateDirectoryFast(const DirectoryHandle &directoryHandle, const QString &directoryPath,
                                      bool skipHidden, const std::atomic<bool> &cancelled,
                                      const DirEntryCallback &callback, EntryPaths paths, EntryNames names)
{
    const int directory = DirectoryListingAccess::descriptorOf(directoryHandle);
    if (directory < 0)
        return ListingOutcome::NotOpen;

    // Every absolute path is this prefix plus the name.
    QString prefix = directoryPath;
    if (!prefix.endsWith(QLatin1Char('/')))
        prefix.append(QLatin1Char('/'));

    ListingOutcome outcome = ListingOutcome::Complete;
    // Where names go that are only lent to the callback.
    QString lentName;
    const ListingBuffer buffer;
    for (;;) {
        if (cancelled.load(std::memory_order_relaxed))
            return ListingOutcome::Cancelled;
        const ssize_t filled = ::getdents64(directory, buffer.get(), kListingBufferSize);
        if (filled == 0)
            return outcome;
        if (filled < 0)
            return ListingOutcome::Incomplete; // what was delivered stays
        for (ssize_t offset = 0; offset < filled;) {
            const auto *record = reinterpret_cast<const struct dirent64 *>(buffer.get() + offset);
            offset += record->d_reclen;
            if (cancelled.load(std::memory_order_relaxed))
                return ListingOutcome::Cancelled;

            const char *rawName = record->d_name;
            const std::size_t nameLength = std::strlen(rawName);
            if (nameLength == 0 || isDotOrDotDot(rawName, nameLength))
                continue;
            const bool hidden = rawName[0] == '.';
            if (hidden && skipHidden)
                continue;

            RawDirEntry entry;
            entry.isHidden = hidden;
            switch (record->d_type) {
            case DT_DIR:
                entry.isDirectory = true;
                break;
            case DT_LNK:
                entry.isSymlink = true;
                break;
            default:
                // Regular files need size and time; special files their time;
                // DT_UNKNOWN its type.
                switch (fillFromStatx(directory, rawName, entry)) {
                case Attributes::Filled:
                    break;
                case Attributes::Gone:
                    continue;
                case Attributes::Unreadable:
                    outcome = ListingOutcome::Incomplete;
                    continue;
                }
                break;
            }

            if (names == EntryNames::Strings) {
                decodeName(rawName, nameLength, entry.name);
                entry.nameView = entry.name;
            } else {
                decodeName(rawName, nameLength, lentName);
                entry.nameView = lentName;
            }
            if (entry.isDirectory && isPackageDirectoryName(entry.nameView)) {
                entry.isPackage = true;
                // A package is recorded as one file, so its time matters.
                if (!entry.hasModifiedTime && record->d_type == DT_DIR) {
                    RawDirEntry attributes;
                    if (fillFromStatx(directory, rawName, attributes) == Attributes::Filled
                        && attributes.isDirectory) {
                        entry.modifiedMsecs = attributes.modifiedMsecs;
                        entry.hasModifiedTime = attributes.hasModifiedTime;
                    }
                }
            }
            if (paths == EntryPaths::All || (entry.isDirectory && !entry.isPackage)) {
                entry.absolutePath.reserve(prefix.size() + entry.nameView.size());
                entry.absolutePath.append(prefix).append(entry.nameView);
            }
            callback(std::move(entry));
        }
    }
}

bool enumerateDirectoryFast(const QString &directoryPath, bool skipHidden,
                            const std::atomic<bool> &cancelled,
                            const DirEntryCallback &callback, EntryPaths paths, EntryNames names)
{
    const DirectoryHandle directory(directoryPath);
    const ListingOutcome outcome =
        enumerateDirectoryFast(directory, directoryPath, skipHidden, cancelled, callback, paths, names);
    return outcome == ListingOutcome::Complete || outcome == ListingOutcome::Incomplete;
}

qsizetype spareDirectoryHandles()
{
    // An eighth of what the process may open: two walks at once then leave
    // three quarters to everything else.
    constexpr qsizetype kFewest = 16;
    constexpr qsizetype kMost = 4096;
    struct rlimit limit;
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return kFewest;
    if (limit.rlim_cur == RLIM_INFINITY)
        return kMost;
    return std::clamp(qsizetype(limit.rlim_cur / 8), kFewest, kMost);
}

SortedDirectoryListing::SortedDirectoryListing(const QString &directoryPath, bool skipHidden)
{
    m_descriptor = openDirectoryPath(directoryPath, O_RDONLY);
    readAll(skipHidden);
}

SortedDirectoryListing::SortedDirectoryListing(const SortedDirectoryListing &parent, qsizetype index, bool skipHidden)
{
    // Opened relative to the parent, so the kernel resolves one name, not the
    // whole path; a link put there since the listing is not followed.
    m_descriptor = ::openat(parent.m_descriptor, parent.m_names.constData() + parent.m_entries[std::size_t(index)].offset,
                            O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    readAll(skipHidden);
}

void SortedDirectoryListing::readAll(bool skipHidden)
{
    if (m_descriptor < 0)
        return;
    m_complete = true;
    const ListingBuffer buffer;
    for (;;) {
        const ssize_t filled = ::getdents64(m_descriptor, buffer.get(), kListingBufferSize);
        if (filled < 0)
            m_complete = false; // what was read stays
        if (filled <= 0)
            break;
        for (ssize_t offset = 0; offset < filled;) {
            const auto *record = reinterpret_cast<const struct dirent64 *>(buffer.get() + offset);
            offset += record->d_reclen;
            const char *rawName = record->d_name;
            const std::size_t nameLength = std::strlen(rawName);
            if (nameLength == 0 || isDotOrDotDot(rawName, nameLength))
                continue;
            if (skipHidden && rawName[0] == '.')
                continue;
            quint8 type = record->d_type;
            if (type == DT_UNKNOWN) {
                RawDirEntry attributes;
                const Attributes answer = fillFromStatx(m_descriptor, rawName, attributes);
                if (answer != Attributes::Filled) {
                    m_complete = m_complete && answer == Attributes::Gone;
                    continue;
                }
                type = attributes.isDirectory ? DT_DIR : attributes.isSymlink ? DT_LNK : DT_REG;
            }
            // Names are kept zero-terminated so that attribute queries can use them in place.
            m_entries.push_back(Entry{quint32(m_names.size()), quint16(nameLength), type});
            m_names.append(rawName, qsizetype(nameLength + 1));
        }
    }
    const char *names = m_names.constData();
    std::sort(m_entries.begin(), m_entries.end(), [names](const Entry &left, const Entry &right) {
        return std::strcmp(names + left.offset, names + right.offset) < 0;
    });
}

SortedDirectoryListing::~SortedDirectoryListing()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

SortedDirectoryListing::Kind SortedDirectoryListing::kind(qsizetype index) const
{
    switch (m_entries[std::size_t(index)].type) {
    case DT_DIR:
        return isPackageDirectoryName(name(index)) ? Kind::Package : Kind::Directory;
    case DT_LNK:
        return Kind::Symlink;
    default:
        return Kind::Other;
    }
}

QString SortedDirectoryListing::name(qsizetype index) const
{
    const Entry &entry = m_entries[std::size_t(index)];
    return decodeFileName(m_names.constData() + entry.offset, entry.length);
}

bool SortedDirectoryListing::readAttributes(qsizetype index, RawDirEntry &entry) const
{
    return fillFromStatx(m_descriptor, m_names.constData() + m_entries[std::size_t(index)].offset, entry)
        == Attributes::Filled;
}

QString absoluteCleanPath(const QString &path)
{
    if (path.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(path);
    // The working directory as bytes, so that a name in it that is not
    // UTF-8 stays what it is.
    QString base;
    char buffer[PATH_MAX];
    if (::getcwd(buffer, sizeof buffer))
        base = decodeFileName(buffer, std::strlen(buffer));
    else
        base = QDir::currentPath();
    return QDir::cleanPath(path.isEmpty() ? base : base + QLatin1Char('/') + path);
}

bool arePathsOnSamePhysicalVolume(const QString &pathA, const QString &pathB)
{
    struct stat first;
    if (::stat(encodeFileName(pathA).constData(), &first) != 0)
        return true;
    struct stat second;
    if (::stat(encodeFileName(pathB).constData(), &second) != 0)
        return true;
    return first.st_dev == second.st_dev;
}

void setWorkerThreadQoS()
{
    // Linux threads of one process share the scheduler class; there is nothing to raise.
}

void expectHeapUse(std::size_t bytes)
{
    // A block below the size that malloc maps on its own comes from the top
    // of the thread's heap, which grows by the missing part in one step; freed
    // at once, it stays there as room. Topping up after about half of it is
    // used keeps the steps large and the room from running out in between.
    // That size starts at 128 KiB and rises to that of any mapped block freed,
    // so one mapped block twice the room, freed once, makes room of 2 MiB fit.
    constexpr std::size_t kRoom = 2 * 1024 * 1024;
    static const bool roomFits = [] {
        void *block = std::malloc(2 * kRoom);
        asm volatile("" : : "r"(block) : "memory");
        std::free(block);
        return true;
    }();
    static_cast<void>(roomFits);
    thread_local std::size_t sinceTopUp = kRoom;
    sinceTopUp += bytes;
    if (sinceTopUp < kRoom / 2)
        return;
    sinceTopUp = 0;
    void *block = std::malloc(kRoom);
    // Keeps the compiler from dropping the pair as having no effect.
    asm volatile("" : : "r"(block) : "memory");
    std::free(block);
}

void adviseSequentialRead(int fileDescriptor)
{
    if (fileDescriptor >= 0)
        (void)::posix_fadvise(fileDescriptor, 0, 0, POSIX_FADV_SEQUENTIAL);
}

namespace {

const EVP_MD *sha256Digest()
{
    // Fetching resolves the provider once; every hasher reuses the result.
    static const EVP_MD *const digest = [] {
        // Without the library's exit-time cleanup: that cleanup drops the
        // per-thread state of worker threads that are still ending when the
        // process exits, which then can no longer be freed by those threads.
        OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
        const EVP_MD *fetched = EVP_MD_fetch(nullptr, "SHA256", nullptr);
        return fetched ? fetched : EVP_sha256();
    }();
    return digest;
}

EVP_MD_CTX *context(void *handle)
{
    return static_cast<EVP_MD_CTX *>(handle);
}

// Feeds `length` bytes in slices that the library's length type can hold.
void digestInSlices(EVP_MD_CTX *context, const void *data, std::size_t length)
{
    constexpr std::size_t kSlice = std::size_t(1) << 30;
    const auto *bytes = static_cast<const unsigned char *>(data);
    while (length > 0) {
        const std::size_t slice = std::min(length, kSlice);
        EVP_DigestUpdate(context, bytes, slice);
        bytes += slice;
        length -= slice;
    }
}

} // namespace

Sha256Hasher::Sha256Hasher()
{
    // The digest first: fetching it sets the library up before any other call.
    const EVP_MD *digest = sha256Digest();
    EVP_MD_CTX *created = EVP_MD_CTX_new();
    if (created && EVP_DigestInit_ex2(created, digest, nullptr) != 1) {
        EVP_MD_CTX_free(created);
        created = nullptr;
    }
    m_context = created;
}

Sha256Hasher::~Sha256Hasher()
{
    EVP_MD_CTX_free(context(m_context));
}

Sha256Hasher::Sha256Hasher(Sha256Hasher &&other) noexcept : m_context(std::exchange(other.m_context, nullptr)) {}

Sha256Hasher &Sha256Hasher::operator=(Sha256Hasher &&other) noexcept
{
    if (this != &other) {
        EVP_MD_CTX_free(context(m_context));
        m_context = std::exchange(other.m_context, nullptr);
    }
    return *this;
}

void Sha256Hasher::update(const void *data, std::size_t length)
{
    if (!data || !m_context)
        return;
    digestInSlices(context(m_context), data, length);
}

namespace {

QString hexOf(const unsigned char *digest, unsigned int length)
{
    static constexpr char kHex[] = "0123456789abcdef";
    QString text(qsizetype(length) * 2, Qt::Uninitialized);
    QChar *out = text.data();
    for (unsigned int i = 0; i < length; ++i) {
        *out++ = QLatin1Char(kHex[digest[i] >> 4]);
        *out++ = QLatin1Char(kHex[digest[i] & 0x0f]);
    }
    return text;
}

} // namespace

QString Sha256Hasher::finalizeHex()
{
    if (!m_context)
        return {};
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    const bool finished = EVP_DigestFinal_ex(context(m_context), digest, &digestLength) == 1;
    // The context is spent; a second call answers empty instead of reading it again.
    EVP_MD_CTX_free(context(m_context));
    m_context = nullptr;
    if (!finished)
        return {};
    return hexOf(digest, digestLength);
}

QString sha256Hex(const void *data, std::size_t length)
{
    // One context per thread, set up again for each digest: a fresh context
    // takes and drops a reference to the shared digest, a counter that every
    // hashing thread would write, once per folder of a scan.
    struct ThreadContext {
        EVP_MD_CTX *context = EVP_MD_CTX_new();
        bool hasDigest = false;
        ~ThreadContext() { EVP_MD_CTX_free(context); }
    };
    thread_local ThreadContext kept;
    if (!data)
        length = 0;
    const EVP_MD *digest = sha256Digest();
    if (!kept.context || EVP_DigestInit_ex2(kept.context, kept.hasDigest ? nullptr : digest, nullptr) != 1) {
        Sha256Hasher hasher;
        hasher.update(data, length);
        return hasher.finalizeHex();
    }
    kept.hasDigest = true;
    digestInSlices(kept.context, data, length);
    unsigned char result[EVP_MAX_MD_SIZE];
    unsigned int resultLength = 0;
    if (EVP_DigestFinal_ex(kept.context, result, &resultLength) != 1) {
        kept.hasDigest = false;
        return {};
    }
    return hexOf(result, resultLength);
}

QString formatFileSize(qint64 bytes)
{
    return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}

// ---- Hardware profile -----------------------------------------------------

QString HardwareCapabilities::summaryLine() const
{
    const QString separator = QStringLiteral(" \u00b7 ");
    const QString system = QStringLiteral("%1 (%2)").arg(osLabel, cpuLabel);
    const QString cores = performanceCores >= 1 && performanceCores < logicalThreads
        ? QStringLiteral("%1 cores (%2P)").arg(QString::number(logicalThreads), QString::number(performanceCores))
        : QStringLiteral("%1 threads").arg(QString::number(logicalThreads));
    return system + separator + cores + separator + cryptoBackend + separator + filesystemBackend;
}

namespace linuxprobe {

QList<int> parseCpuList(const QByteArray &text)
{
    QList<int> cpus;
    for (const QByteArray &piece : text.trimmed().split(',')) {
        const QByteArray range = piece.trimmed();
        if (range.isEmpty())
            continue;
        const qsizetype dash = range.indexOf('-');
        bool firstOk = false;
        bool lastOk = true;
        const int first = (dash < 0 ? range : range.left(dash)).toInt(&firstOk);
        const int last = dash < 0 ? first : range.mid(dash + 1).toInt(&lastOk);
        if (!firstOk || !lastOk || first < 0 || last < first || last - first > 65536)
            return {};
        for (int cpu = first; cpu <= last; ++cpu)
            cpus.append(cpu);
    }
    return cpus;
}

QString cpuModelName(const QByteArray &cpuinfo)
{
    // x86 names the processor "model name"; some arm64 kernels give "Hardware" only.
    QString fallback;
    for (const QByteArray &line : cpuinfo.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray key = line.left(colon).trimmed();
        const QString value = QString::fromUtf8(line.mid(colon + 1)).simplified();
        if (value.isEmpty())
            continue;
        if (key == "model name")
            return value;
        if (key == "Hardware" && fallback.isEmpty())
            fallback = value;
    }
    return fallback;
}

namespace {

QByteArray readSmallFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(65536);
}

// Physical cores among `cpus`: distinct (package, core) pairs of their topology.
int countPhysicalCores(const QString &cpuRoot, const QList<int> &cpus)
{
    std::set<std::pair<int, int>> cores;
    for (int cpu : cpus) {
        const QString topology = QStringLiteral("%1/cpu%2/topology/").arg(cpuRoot, QString::number(cpu));
        bool packageOk = false;
        bool coreOk = false;
        const int package = readSmallFile(topology + QStringLiteral("physical_package_id")).trimmed().toInt(&packageOk);
        const int core = readSmallFile(topology + QStringLiteral("core_id")).trimmed().toInt(&coreOk);
        if (!coreOk)
            cores.emplace(-1, -1 - cpu); // unknown topology: count the thread as its own core
        else
            cores.emplace(packageOk ? package : 0, core);
    }
    return int(cores.size());
}

} // namespace

int countPerformanceCores(const QString &sysfsRoot)
{
    const QString cpuRoot = sysfsRoot + QStringLiteral("/devices/system/cpu");

    // Intel hybrid processors expose one PMU per core type.
    const QList<int> bigCpus = parseCpuList(readSmallFile(sysfsRoot + QStringLiteral("/devices/cpu_core/cpus")));
    if (!bigCpus.isEmpty() && QFile::exists(sysfsRoot + QStringLiteral("/devices/cpu_atom/cpus")))
        return countPhysicalCores(cpuRoot, bigCpus);

    // Heterogeneous arm64 systems rate each processor's capacity; the largest are the performance cores.
    const QList<int> online = parseCpuList(readSmallFile(cpuRoot + QStringLiteral("/online")));
    QList<std::pair<int, int>> capacities; // (capacity, cpu)
    for (int cpu : online) {
        bool ok = false;
        const int capacity = readSmallFile(QStringLiteral("%1/cpu%2/cpu_capacity").arg(cpuRoot, QString::number(cpu)))
                                 .trimmed()
                                 .toInt(&ok);
        if (!ok)
            return 0;
        capacities.append({capacity, cpu});
    }
    if (capacities.isEmpty())
        return 0;
    const auto [minimum, maximum] = std::minmax_element(capacities.cbegin(), capacities.cend());
    if (minimum->first == maximum->first)
        return 0;
    QList<int> largest;
    for (const auto &[capacity, cpu] : capacities)
        if (capacity == maximum->first)
            largest.append(cpu);
    return countPhysicalCores(cpuRoot, largest);
}

} // namespace linuxprobe

namespace {

bool processorHasSha256Instructions()
{
#if defined(__x86_64__) || defined(__i386__)
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid_max(0, nullptr) < 7)
        return false;
    __cpuid_count(7, 0, eax, ebx, ecx, edx);
    return (ebx & (1u << 29)) != 0;
#elif defined(__aarch64__)
    return (getauxval(AT_HWCAP) & HWCAP_SHA2) != 0;
#else
    return true; // unknown processors count as accelerated
#endif
}

} // namespace

HardwareCapabilities detectCapabilities()
{
    HardwareCapabilities capabilities;
    capabilities.osLabel = QSysInfo::prettyProductName();

    QString model = linuxprobe::cpuModelName(linuxprobe::readSmallFile(QStringLiteral("/proc/cpuinfo")));
    if (model.isEmpty())
        model = QStringLiteral("Processor");
    capabilities.cpuLabel = QStringLiteral("%1 (%2)").arg(model, QSysInfo::currentCpuArchitecture());

    const unsigned int concurrency = std::thread::hardware_concurrency();
    capabilities.logicalThreads = concurrency > 1 ? int(concurrency) : 1;
    const int performance = linuxprobe::countPerformanceCores(QStringLiteral("/sys"));
    capabilities.performanceCores = performance > 0 ? performance : capabilities.logicalThreads;

    capabilities.sha256Accelerated = processorHasSha256Instructions();
    capabilities.cryptoBackend = capabilities.sha256Accelerated ? QStringLiteral("OpenSSL SHA-256 (HW Accelerated)")
                                                                : QStringLiteral("OpenSSL SHA-256");
    capabilities.filesystemBackend = QStringLiteral("getdents64 + statx");
    capabilities.uiBackend = QStringLiteral("Qt Widgets");
    return capabilities;
}

} // namespace qv::platform
