/*
 * Opens a path in one call where that works, and otherwise walks it, resolving each piece relative
 * to the directory opened before it and closing that directory afterwards. The caller owns the
 * returned descriptor.
 */
#include "platform/pathopening.h"

#include <cerrno>
#include <climits>

#include <fcntl.h>
#include <unistd.h>

namespace qv::platform {

namespace {

// Closes `descriptor` without disturbing errno.
void closeKeepingError(int descriptor)
{
    const int error = errno;
    ::close(descriptor);
    errno = error;
}

int openInPieces(const QByteArray &path, int flags)
{
    const char *data = path.constData();
    const qsizetype size = path.size();
    int current = AT_FDCWD;
    qsizetype start = 0;
    if (data[0] == '/') {
        current = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (current < 0)
            return -1;
    }
    for (;;) {
        // A piece with a leading slash would make openat() start at the root and ignore `current`.
        while (start < size && data[start] == '/')
            ++start;
        qsizetype end = size;
        if (size - start >= PATH_MAX) {
            // PATH_MAX counts the terminating zero, so a piece holds at most 4095 bytes; if the
            // last slash in reach is 4000 bytes on, the piece is 4000.
            end = start + PATH_MAX - 1;
            while (end > start && data[end] != '/')
                --end;
        }
        qsizetype rest = end;
        while (rest < size && data[rest] == '/')
            ++rest;
        // Slashes alone make no further piece, so the caller's flags apply to this one.
        const bool last = rest == size;
        if (end == start && !last) {
            // One name longer than the limit: there is no such file.
            if (current != AT_FDCWD)
                ::close(current);
            errno = ENAMETOOLONG;
            return -1;
        }
        // A path that ends in slashes names the directory before them.
        const QByteArray piece = end == start ? QByteArray(".") : QByteArray(data + start, end - start);
        const int next = ::openat(current, piece.constData(), last ? flags : O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (current != AT_FDCWD)
            closeKeepingError(current);
        if (next < 0 || last)
            return next;
        current = next;
        start = end;
    }
}

} // namespace

int openAnyLength(const QByteArray &path, int flags)
{
    // Without this check, openInPieces() would open "." for an empty path.
    if (path.isEmpty()) {
        errno = ENOENT;
        return -1;
    }
    if (path.size() < PATH_MAX) {
        const int descriptor = ::open(path.constData(), flags);
        if (descriptor >= 0 || errno != ENAMETOOLONG)
            return descriptor;
    }
    return openInPieces(path, flags);
}

} // namespace qv::platform
