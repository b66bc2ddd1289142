// The desktop program Quorvel. It reads no arguments of its own (Qt's, such as
// -platform or -style, still apply), no environment and no stored settings.

#include "mainwindow.h"
#include "theme.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvel"));
    QApplication::setApplicationDisplayName(QStringLiteral("Quorvel"));
    QApplication::setOrganizationName(QStringLiteral("Quorvel"));
    QApplication::setApplicationVersion(QStringLiteral("2.0.0"));
    qv::ui::Theme::applyApplicationStyle(app);

    int exitCode = 0;
    {
        qv::ui::MainWindow window;
        window.show();
        exitCode = QApplication::exec();
    }
    return exitCode;
}
