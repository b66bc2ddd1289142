#pragma once

// Builds small folder trees on disk for the tests: files are sparse, so a
// "large" file costs no disk space.

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <QtTest>

class FixtureTree {
public:
    FixtureTree() { QVERIFY2(m_dir.isValid(), "cannot create a temporary folder"); }
    // A tree under `parentFolder` (for instance on another file system).
    explicit FixtureTree(const QString &parentFolder)
        : m_dir(parentFolder + QStringLiteral("/qv-fixture-XXXXXX"))
    {
        QVERIFY2(m_dir.isValid(), "cannot create a temporary folder");
    }

    QString root() const { return QDir::cleanPath(m_dir.path()); }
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

private:
    QTemporaryDir m_dir;
};
