// Linux implementation of the checked reading and replacing of whole files.

#include "platform/platform.h"
#include "platform/pathopening.h"

#include <QRandomGenerator>

#include <cerrno>
#include <climits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv::platform {

namespace {

// Symbolic links followed to find what a replacement replaces, as many as the
// kernel itself follows in one path.
constexpr int kMaxLinkDepth = 40;
// Room left in a temporary name for its suffix (".XXXXXX") below NAME_MAX.
constexpr qsizetype kMaxTemporaryStem = 200;

QByteArray parentOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    if (slash == 0)
        return QByteArrayLiteral("/");
    return path.left(slash);
}

// The path a replacement renames over: `path` with every symbolic link at its
// end followed, also to a target that does not exist yet. A chain too long
// to follow leaves the path as given.
QByteArray finalTarget(const QByteArray &path)
{
    QByteArray current = path;
    for (int depth = 0; depth < kMaxLinkDepth; ++depth) {
        struct stat attributes;
        if (::lstat(current.constData(), &attributes) != 0 || !S_ISLNK(attributes.st_mode))
            return current;
        QByteArray target(PATH_MAX, Qt::Uninitialized);
        const ssize_t length = ::readlink(current.constData(), target.data(), std::size_t(target.size()));
        if (length <= 0 || length >= target.size())
            return current;
        target.truncate(qsizetype(length));
        current = target.startsWith('/') ? target : parentOf(current) + '/' + target;
    }
    return path;
}

QByteArray randomSuffix()
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray suffix(".XXXXXX");
    for (qsizetype i = 1; i < suffix.size(); ++i)
        suffix[i] = kLetters[QRandomGenerator::global()->bounded(int(sizeof(kLetters) - 1))];
    return suffix;
}

} // namespace

FileKind fileKindAt(const QString &path)
{
    struct stat attributes;
    if (path.isEmpty())
        return FileKind::Missing;
    const QByteArray encoded = encodeFileName(path);
    if (::stat(encoded.constData(), &attributes) != 0) {
        // A path too long to look up at once is opened a piece at a time.
        if (errno != ENAMETOOLONG)
            return FileKind::Missing;
        const int descriptor = openAnyLength(encoded, O_PATH | O_CLOEXEC);
        if (descriptor < 0)
            return FileKind::Missing;
        const bool examined = ::fstat(descriptor, &attributes) == 0;
        ::close(descriptor);
        if (!examined)
            return FileKind::Missing;
    }
    if (S_ISREG(attributes.st_mode))
        return FileKind::Regular;
    if (S_ISDIR(attributes.st_mode))
        return FileKind::Directory;
    return FileKind::Other;
}

RegularFileReader::~RegularFileReader()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

RegularFileReader::Opening RegularFileReader::open(const QString &path, Links links)
{
    if (m_descriptor >= 0) {
        ::close(m_descriptor);
        m_descriptor = -1;
    }
    m_size = 0;
    m_error = 0;
    // O_NONBLOCK: opening a FIFO without a writer, or a device, would wait.
    int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    if (links == Links::Refuse)
        flags |= O_NOFOLLOW;
    // A file deep below a long path opens as well.
    const int descriptor = path.isEmpty() ? -1 : openAnyLength(encodeFileName(path), flags);
    if (descriptor < 0) {
        m_error = path.isEmpty() ? ENOENT : errno;
        return Opening::Failed;
    }
    struct stat attributes;
    if (::fstat(descriptor, &attributes) != 0) {
        m_error = errno;
        ::close(descriptor);
        return Opening::Failed;
    }
    if (!S_ISREG(attributes.st_mode)) {
        ::close(descriptor);
        return Opening::NotRegular;
    }
    m_descriptor = descriptor;
    m_size = qint64(attributes.st_size);
    return Opening::Opened;
}

qint64 RegularFileReader::read(char *buffer, qint64 length)
{
    ssize_t done;
    do {
        done = ::read(m_descriptor, buffer, std::size_t(length));
    } while (done < 0 && errno == EINTR);
    if (done < 0)
        m_error = errno;
    return qint64(done);
}

qint64 RegularFileReader::readAt(qint64 offset, char *buffer, qint64 length)
{
    ssize_t done;
    do {
        done = ::pread(m_descriptor, buffer, std::size_t(length), off_t(offset));
    } while (done < 0 && errno == EINTR);
    if (done < 0)
        m_error = errno;
    return qint64(done);
}

FileReplacement::FileReplacement(const QString &targetPath)
    : m_target(finalTarget(encodeFileName(targetPath)))
{
}

FileReplacement::~FileReplacement()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
    if (!m_committed && !m_temporary.isEmpty())
        ::unlink(m_temporary.constData());
}

bool FileReplacement::fail()
{
    m_error = errno;
    return false;
}

bool FileReplacement::open()
{
    if (m_target.isEmpty()) {
        m_error = ENOENT;
        return false;
    }
    struct stat existing;
    const bool exists = ::stat(m_target.constData(), &existing) == 0;
    // A file that may not be written is not replaced behind its back.
    if (exists && ::access(m_target.constData(), W_OK) != 0)
        return fail();

    const qsizetype nameStart = m_target.lastIndexOf('/') + 1;
    const QByteArray stem = m_target.left(nameStart) + m_target.mid(nameStart).left(kMaxTemporaryStem);
    // Until the permissions of an existing target are copied, nobody else may read the new file.
    const mode_t mode = exists ? 0600 : 0666;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray candidate = stem + randomSuffix();
        m_descriptor = ::open(candidate.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (m_descriptor >= 0) {
            m_temporary = candidate;
            break;
        }
        if (errno != EEXIST)
            return fail();
    }
    if (m_descriptor < 0)
        return fail();
    if (exists)
        (void)::fchmod(m_descriptor, existing.st_mode & 07777);
    return true;
}

bool FileReplacement::write(const char *data, std::size_t length)
{
    while (length > 0) {
        const ssize_t done = ::write(m_descriptor, data, length);
        if (done < 0) {
            if (errno == EINTR)
                continue;
            return fail();
        }
        if (done == 0) {
            m_error = ENOSPC;
            return false;
        }
        data += done;
        length -= std::size_t(done);
    }
    return true;
}

bool FileReplacement::commit()
{
    // A file system that cannot sync (EINVAL) has nothing more to write.
    if (::fdatasync(m_descriptor) != 0 && errno != EINVAL)
        return fail();
    const int descriptor = m_descriptor;
    m_descriptor = -1;
    // The descriptor is gone even when close reports an interruption.
    if (::close(descriptor) != 0 && errno != EINTR)
        return fail();
    if (::rename(m_temporary.constData(), m_target.constData()) != 0)
        return fail();
    m_committed = true;
    // The rename itself reaches the disk with its folder; a folder that
    // cannot be synced still holds the new file.
    const int folder = ::open(parentOf(m_target).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        (void)::fsync(folder);
        ::close(folder);
    }
    return true;
}

} // namespace qv::platform
