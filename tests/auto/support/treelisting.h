#pragma once

// A folder tree as sorted text lines, to compare a tree before and after
// something ran on it.

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

// Every entry below `root` as "path/" for folders, "path->target" for links
// and "path=content" for files; with `withTimes` a file's line ends in
// "@" and its modification time in milliseconds, so that a file rewritten
// with the same bytes shows too.
inline QStringList treeListing(const QString &root, bool withTimes = false)
{
    QStringList entries;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = path.mid(root.size() + 1);
        if (it.fileInfo().isSymLink()) {
            entries << relative + QStringLiteral("->") + it.fileInfo().symLinkTarget();
        } else if (it.fileInfo().isDir()) {
            entries << relative + QLatin1Char('/');
        } else {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            QString line = relative + QLatin1Char('=') + QString::fromUtf8(file.readAll());
            if (withTimes)
                line += QLatin1Char('@') + QString::number(it.fileInfo().lastModified().toMSecsSinceEpoch());
            entries << line;
        }
    }
    entries.sort();
    return entries;
}
