#include "atomicfilewriter.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace qv::agent {

bool writeUtf8Atomic(const QString &path, const QByteArray &bytes, QString *error)
{
    // A folder that cannot be made shows up as an open failure just below.
    const QString parent = QFileInfo(path).absolutePath();
    if (!parent.isEmpty())
        QDir().mkpath(parent);

    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(bytes) == bytes.size() && file.commit()) {
        return true;
    }
    if (error)
        *error = file.errorString();
    file.cancelWriting();
    return false;
}

} // namespace qv::agent
