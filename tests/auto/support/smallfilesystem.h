#pragma once

// A tmpfs of a few pages mounted on a temporary folder, which a test fills
// until only as much room is left as it wants: the full disk of a backup
// drive, made in an instant. Mounting needs root; the file system is
// unmounted when the object goes, whatever the test did meanwhile.

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

class SmallFileSystem {
public:
    static constexpr qint64 kPage = 4096;

    explicit SmallFileSystem(qint64 bytes = 64 * 1024)
    {
        if (!m_dir.isValid())
            return;
        const QByteArray options = "size=" + QByteArray::number(bytes);
        m_mounted = ::mount("tmpfs", QFile::encodeName(root()).constData(), "tmpfs", 0, options.constData()) == 0;
    }
    ~SmallFileSystem()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(root()).constData(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem &) = delete;
    SmallFileSystem &operator=(const SmallFileSystem &) = delete;

    bool isMounted() const { return m_mounted; }
    QString root() const { return QDir::cleanPath(m_dir.path()); }
    QString path(const QString &relative) const { return root() + QLatin1Char('/') + relative; }

    qint64 freeBytes() const
    {
        struct statvfs facts;
        if (::statvfs(QFile::encodeName(root()).constData(), &facts) != 0)
            return -1;
        return qint64(facts.f_bavail) * qint64(facts.f_frsize);
    }

    // Writes a filler file until exactly `room` bytes (whole pages) are free.
    bool leaveRoom(qint64 room)
    {
        qint64 toFill = freeBytes() - room;
        if (!m_mounted || room % kPage != 0 || toFill < 0)
            return false;
        const int fd = ::open(QFile::encodeName(path(QStringLiteral("filler-%1").arg(m_fillers++))).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        const QByteArray page(kPage, 'f');
        bool written = true;
        for (; toFill > 0 && written; toFill -= kPage)
            written = ::write(fd, page.constData(), std::size_t(kPage)) == kPage;
        ::close(fd);
        return written && freeBytes() == room;
    }

    // The room that `bytes` of file data take: whole pages.
    static qint64 roundUpToPages(qint64 bytes) { return (bytes + kPage - 1) / kPage * kPage; }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    int m_fillers = 0;
};
