/*
 * Writes the bytes to a replacement file and commits it only after the open, the write and a
 * second look at the target have succeeded; failures pass through one helper that fills the
 * optional error text and returns false.
 */
#include "atomicfilewriter.h"

#include "platform/platform.h"

namespace qv {

bool isReplaceableTarget(const QString &path)
{
    const platform::FileKind kind = platform::fileKindAt(path);
    return kind == platform::FileKind::Missing || kind == platform::FileKind::Regular;
}

QString notRegularFileText(const QString &path)
{
    return QStringLiteral("Not a regular file: %1").arg(path);
}

bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error)
{
    const auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    if (!isReplaceableTarget(path))
        return fail(notRegularFileText(path));
    platform::FileReplacement file(path);
    if (!file.open() || !file.write(bytes.constData(), std::size_t(bytes.size())))
        return fail(qt_error_string(file.systemError()));
    // What stood at the path may have been swapped while the data was written.
    if (!isReplaceableTarget(path))
        return fail(notRegularFileText(path));
    // The target changes only here, so the earlier returns leave the old file as it was.
    if (!file.commit())
        return fail(qt_error_string(file.systemError()));
    return true;
}

} // namespace qv
