#pragma once

// Builds small folder trees on disk for the tests: files are sparse, so a
// "large" file costs no disk space.

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <QtTest>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

class FixtureTree {
public:
    FixtureTree() { QVERIFY2(m_dir.isValid(), "cannot create a temporary folder"); }
    // A tree under `parentFolder` (for instance on another file system).
    explicit FixtureTree(const QString &parentFolder)
        : m_dir(parentFolder + QStringLiteral("/qv-fixture-XXXXXX"))
    {
        QVERIFY2(m_dir.isValid(), "cannot create a temporary folder");
    }

    // Qt's own clean-up names entries by text and cannot remove names that
    // are not UTF-8 or paths beyond the system's limit.
    ~FixtureTree()
    {
        if (m_holdsRawNames)
            removeContentsThroughHandles(rootBytes());
    }

    QString root() const { return QDir::cleanPath(m_dir.path()); }
    QByteArray rootBytes() const { return QFile::encodeName(root()); }
    QString path(const QString &relative) const
    {
        return relative.isEmpty() ? root() : root() + QLatin1Char('/') + relative;
    }

    // Creates a file of `size` bytes (parents included). Without `content`
    // the file is sparse (all zero bytes); with it, `content` is written at
    // the start.
    QString addFile(const QString &relative, qint64 size, const QByteArray &content = {}) const
    {
        const QString full = path(relative);
        QDir().mkpath(QFileInfo(full).absolutePath());
        QFile file(full);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return {};
        if (!content.isEmpty())
            file.write(content.left(size));
        file.resize(size);
        return full;
    }

    QString addFolder(const QString &relative) const
    {
        const QString full = path(relative);
        QDir().mkpath(full);
        return full;
    }

    // A symbolic link at `relative` pointing at `target` (taken as given).
    bool addSymlink(const QString &relative, const QString &target) const
    {
        const QString full = path(relative);
        QDir().mkpath(QFileInfo(full).absolutePath());
        return QFile::link(target, full);
    }

    bool setModified(const QString &relative, const QDateTime &time) const
    {
        QFile file(path(relative));
        return file.open(QIODevice::ReadWrite) && file.setFileTime(time, QFileDevice::FileModificationTime);
    }

    // Writes `bytes` at `offset` into an existing file without changing its size.
    bool patch(const QString &relative, qint64 offset, const QByteArray &bytes) const
    {
        QFile file(path(relative));
        if (!file.open(QIODevice::ReadWrite) || !file.seek(offset))
            return false;
        return file.write(bytes) == bytes.size();
    }

    // A file of `size` zero bytes at `relative`, given as bytes so that its
    // names need not be UTF-8; parents are made.
    bool addFileBytes(const QByteArray &relative, qint64 size) const
    {
        const qsizetype slash = relative.lastIndexOf('/');
        if (slash > 0 && !addFolderBytes(relative.left(slash)))
            return false;
        m_holdsRawNames = true;
        const int descriptor = ::open((rootBytes() + '/' + relative).constData(),
                                      O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (descriptor < 0)
            return false;
        const bool sized = ::ftruncate(descriptor, off_t(size)) == 0;
        ::close(descriptor);
        return sized;
    }

    // The folder `relative`, given as bytes, with its parents.
    bool addFolderBytes(const QByteArray &relative) const
    {
        m_holdsRawNames = true;
        QByteArray path = rootBytes();
        for (const QByteArray &name : relative.split('/')) {
            path += '/' + name;
            if (::mkdir(path.constData(), 0755) != 0 && errno != EEXIST)
                return false;
        }
        return true;
    }

    // `depth` folders named `name`, each inside the one before, starting in
    // the folder `relative` (made when missing), each holding one file
    // `fileName` of `fileSize` bytes. Made through open handles, so the
    // chain may reach far deeper than any path can name. Returns how many
    // levels were made.
    // The path of level `depth` of such a chain.
    QString chainPath(const QString &relative, const QByteArray &name, int depth) const
    {
        QString chain = path(relative);
        for (int i = 0; i < depth; ++i)
            chain += QLatin1Char('/') + QFile::decodeName(name);
        return chain;
    }

    int addFolderChain(const QString &relative, const QByteArray &name, int depth, const QByteArray &fileName,
                       qint64 fileSize) const
    {
        m_holdsRawNames = true;
        int current = ::open(QFile::encodeName(addFolder(relative)).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        int made = 0;
        while (current >= 0 && made < depth) {
            if (::mkdirat(current, name.constData(), 0755) != 0)
                break;
            const int next = ::openat(current, name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(current);
            current = next;
            if (current < 0)
                break;
            const int file = ::openat(current, fileName.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            if (file < 0)
                break;
            const bool sized = ::ftruncate(file, off_t(fileSize)) == 0;
            ::close(file);
            if (!sized)
                break;
            ++made;
        }
        if (current >= 0)
            ::close(current);
        return made;
    }

private:
    // Empties the folder at `path` depth first, holding one open folder at a
    // time and naming every entry relative to it, so no path grows with depth.
    static void removeContentsThroughHandles(const QByteArray &path)
    {
        struct Level {
            QByteArray name; // of this folder in its parent
            std::vector<QByteArray> subfolders;
            std::size_t next = 0;
        };
        const auto enter = [](int directory, QByteArray name) {
            Level level{std::move(name), {}, 0};
            DIR *listing = ::fdopendir(::dup(directory));
            if (!listing)
                return level;
            while (const dirent *entry = ::readdir(listing)) {
                const QByteArray entryName(entry->d_name);
                if (entryName == "." || entryName == "..")
                    continue;
                if (::unlinkat(directory, entry->d_name, 0) != 0)
                    level.subfolders.push_back(entryName);
            }
            ::closedir(listing);
            return level;
        };
        int current = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (current < 0)
            return;
        std::vector<Level> levels;
        levels.push_back(enter(current, QByteArray()));
        while (current >= 0) {
            Level &level = levels.back();
            if (level.next < level.subfolders.size()) {
                const QByteArray &name = level.subfolders[level.next++];
                ::fchmodat(current, name.constData(), 0755, 0);
                const int child = ::openat(current, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (child < 0)
                    continue;
                ::close(current);
                current = child;
                levels.push_back(enter(current, name));
                continue;
            }
            const QByteArray name = level.name;
            levels.pop_back();
            if (levels.empty()) {
                ::close(current);
                break;
            }
            const int parent = ::openat(current, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(current);
            current = parent;
            if (current >= 0)
                ::unlinkat(current, name.constData(), AT_REMOVEDIR);
        }
    }

    QTemporaryDir m_dir;
    mutable bool m_holdsRawNames = false;
};
