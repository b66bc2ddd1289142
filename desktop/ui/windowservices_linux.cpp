// Linux: the file manager is asked over D-Bus through the freedesktop
// FileManager1 interface, which the common file managers serve; without it
// the containing folder is opened with the desktop's default handler.

#include "windowservices.h"

#include "platform/platform.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMainWindow>
#include <QPalette>
#include <QUrl>
#include <QWidget>

namespace qv::platform {

namespace {

void openContainingFolder(const QString &path)
{
    QDesktopServices::openUrl(fileUrlOf(QFileInfo(path).absolutePath()));
}

} // namespace

void revealInFileManager(const QString &path)
{
    if (path.isEmpty())
        return;
    const QString cleanPath = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openContainingFolder(cleanPath);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // The URL carries the path's own bytes, also those of names that are not UTF-8.
    call << QStringList{fileUrlOf(cleanPath).toString(QUrl::FullyEncoded)} << QString();
    // Nothing waits for the answer: only an error (no file manager on the
    // bus) is looked at, when it comes, and then the folder is opened instead.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [cleanPath](QDBusPendingCallWatcher *finished) {
                         if (finished->isError())
                             openContainingFolder(cleanPath);
                         finished->deleteLater();
                     });
}

QString fileManagerDisplayName()
{
    return QStringLiteral("File Manager");
}

void polishMainWindow(QMainWindow *window)
{
    if (!window)
        return;
    // Only macOS draws a unified title and toolbar; elsewhere Qt ignores it.
    window->setUnifiedTitleAndToolBarOnMac(true);
}

void applySidebarMaterial(QWidget *widget)
{
    if (widget)
        widget->setAutoFillBackground(true);
}

QColor systemAccentColor()
{
    // Qt 6.4 exposes no accent colour of the desktop; the highlight stands for it.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return QGuiApplication::palette().color(QPalette::Highlight);
    return QColor(0x00, 0x7A, 0xFF);
}

} // namespace qv::platform
