#pragma once

// A bind mount for the life of the object, for tests that need one directory
// under two paths. Mounting needs root (or the right to mount); a test skips
// itself when mounted() is false.

#include <QFile>
#include <QString>

#include <sys/mount.h>

#include <cerrno>
#include <cstring>

class BindMount {
public:
    BindMount(const QString &source, const QString &target) : m_target(QFile::encodeName(target))
    {
        if (::mount(QFile::encodeName(source).constData(), m_target.constData(), nullptr, MS_BIND, nullptr) == 0)
            m_mounted = true;
        else
            m_error = QString::fromLocal8Bit(std::strerror(errno));
    }
    // Unmounted before the fixture goes, so that removing it never reaches through.
    ~BindMount()
    {
        if (m_mounted)
            ::umount2(m_target.constData(), MNT_DETACH);
    }
    BindMount(const BindMount &) = delete;
    BindMount &operator=(const BindMount &) = delete;

    bool mounted() const { return m_mounted; }
    QString error() const { return m_error; }

private:
    QByteArray m_target;
    bool m_mounted = false;
    QString m_error;
};
