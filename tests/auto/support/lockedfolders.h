#pragma once

// Folders of a fixture tree that no ordinary user may open for the life of
// the object (root still may), for tests of what a scan cannot read.

#include "fixturetree.h"

#include <QFile>
#include <QStringList>

#include <sys/stat.h>

// Gives `folders` no permissions for the test's length, and the tree's root
// permissions that let others in.
class LockedFolders {
public:
    LockedFolders(const FixtureTree &tree, const QStringList &folders) : m_folders(folders)
    {
        ::chmod(QFile::encodeName(tree.root()).constData(), 0755);
        for (const QString &folder : m_folders)
            ::chmod(QFile::encodeName(folder).constData(), 0);
    }
    ~LockedFolders()
    {
        for (const QString &folder : m_folders)
            ::chmod(QFile::encodeName(folder).constData(), 0755);
    }
    LockedFolders(const LockedFolders &) = delete;
    LockedFolders &operator=(const LockedFolders &) = delete;

private:
    QStringList m_folders;
};
