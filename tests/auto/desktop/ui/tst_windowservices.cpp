// The window-level services on Linux. Revealing a file talks to a file
// manager on a private session bus that the test starts; a stand-in serves
// org.freedesktop.FileManager1 there, and the desktop's URL handler for
// file: URLs records what would have been opened without it.

#include "windowservices.h"

#include "fixturetree.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <memory>

namespace {

const QString fileManagerService = QStringLiteral("org.freedesktop.FileManager1");
const QString fileManagerPath = QStringLiteral("/org/freedesktop/FileManager1");

// A bus with no service files, so that nothing real is ever started on it.
const char *busConfig =
    "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
    " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
    "<busconfig>\n"
    "  <type>session</type>\n"
    "  <listen>unix:dir=%1</listen>\n"
    "  <auth>EXTERNAL</auth>\n"
    "  <policy context=\"default\">\n"
    "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
    "    <allow eavesdrop=\"true\"/>\n"
    "    <allow own=\"*\"/>\n"
    "  </policy>\n"
    "</busconfig>\n";

} // namespace

// The stand-in file manager: records every ShowItems call.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    // One inner list for each call, in order of arrival, so the outer size counts calls and not
    // files. startupIds grows in step with it.
    QList<QStringList> shownItems;
    QStringList startupIds;

public slots:
    // ExportAllSlots puts this slot on the bus, where its parameters travel as an array of strings
    // and a string. It runs in the test's own thread, so a call is recorded only while an event
    // loop runs there.
    void ShowItems(const QStringList &uris, const QString &startupId)
    {
        shownItems.append(uris);
        startupIds.append(startupId);
    }
};

// Receives what QDesktopServices::openUrl would hand to the desktop.
class OpenedUrls : public QObject {
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    // setUrlHandler finds this slot by the name "open", so a new name here has to be matched in
    // initTestCase.
    void open(const QUrl &url) { urls.append(url); }
};

class WindowServicesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void revealAsksTheFileManager_data();
    void revealAsksTheFileManager();
    void revealReturnsBeforeTheFileManagerAnswers();
    void revealWithoutAFileManagerOpensTheContainingFolder();
    void emptyPathDoesNothing();
    void fixedAnswers();

private:
    bool registerFileManager();
    void unregisterFileManager();

    // Declared before the daemon so that it is destroyed after it: members go in reverse order,
    // and the bus socket lies in this folder.
    QTemporaryDir m_busDir;
    QProcess m_daemon;
    QString m_address;
    FakeFileManager m_fake;
    OpenedUrls m_opened;
    std::unique_ptr<FixtureTree> m_tree;
};

// Puts the program on a private bus before the tests ask for the session bus. The order matters:
// the daemon prints its address, the environment variable takes it, and only then may sessionBus()
// be called, because the first call fixes the connection for the rest of the run. A skip in here
// skips all the tests.
void WindowServicesTest::initTestCase()
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty())
        QSKIP("dbus-daemon is not installed");
    QVERIFY(m_busDir.isValid());
    const QString configPath = m_busDir.filePath(QStringLiteral("bus.conf"));
    QFile config(configPath);
    QVERIFY(config.open(QIODevice::WriteOnly));
    // The template's %1 becomes the temporary folder, so the daemon creates its socket there.
    config.write(QString::fromLatin1(busConfig).arg(m_busDir.path()).toUtf8());
    config.close();

    // --nofork keeps the daemon a direct child of m_daemon, so that terminate() reaches it later;
    // --print-address=1 writes the address to standard output, where readLine() picks it up.
    m_daemon.start(daemon, {QStringLiteral("--config-file=") + configPath, QStringLiteral("--nofork"),
                            QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
    QVERIFY2(m_daemon.waitForStarted(), qPrintable(m_daemon.errorString()));
    QVERIFY(m_daemon.waitForReadyRead(10000));
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    QVERIFY(!m_address.isEmpty());
    // The program's own connection is the session bus, made on first use.
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8());
    QVERIFY(QDBusConnection::sessionBus().isConnected());
    // Had anything opened the session bus before, it would be the desktop's,
    // whose real file manager must not be disturbed.
    QDBusConnection probe = QDBusConnection::connectToBus(m_address, QStringLiteral("fake-file-manager"));
    // The name is claimed over a separate connection to the private bus. If sessionBus() sees it
    // too, both connections lead to the same daemon.
    QVERIFY(probe.registerService(QStringLiteral("org.quorvel.tests.BusProbe")));
    if (!QDBusConnection::sessionBus().interface()->isServiceRegistered(QStringLiteral("org.quorvel.tests.BusProbe")))
        QSKIP("the session bus was opened before the test could choose it");
    probe.unregisterService(QStringLiteral("org.quorvel.tests.BusProbe"));

    QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_opened, "open");
    m_tree = std::make_unique<FixtureTree>();
    m_tree->addFile(QStringLiteral("notes.txt"), 10);
    m_tree->addFile(QStringLiteral("Fotos 2024/\u00dcrlaub #1.jpg"), 10);
}

// Also runs after a skipped set-up, hence the check that the daemon is running at all. The fake's
// connection is closed before the daemon behind it stops.
void WindowServicesTest::cleanupTestCase()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-file-manager"));
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        m_daemon.waitForFinished(5000);
    }
}

// Runs before each data row too, so the counts of 0 and 1 in the tests refer to a single row's
// calls.
void WindowServicesTest::init()
{
    m_fake.shownItems.clear();
    m_fake.startupIds.clear();
    m_opened.urls.clear();
}

// connectToBus returns the existing connection when its name is already in use, so repeated calls
// share the one opened in initTestCase. The object is exported before the service name is claimed:
// a caller that sees the name then finds the object too. False when the bus is not connected or
// the name is not granted.
bool WindowServicesTest::registerFileManager()
{
    QDBusConnection bus = QDBusConnection::connectToBus(m_address, QStringLiteral("fake-file-manager"));
    if (!bus.isConnected())
        return false;
    bus.registerObject(fileManagerPath, &m_fake, QDBusConnection::ExportAllSlots);
    return bus.registerService(fileManagerService);
}

// Looks the connection up by name instead of opening one. The service must be gone again before
// the test that reveals a file without a file manager.
void WindowServicesTest::unregisterFileManager()
{
    QDBusConnection bus(QStringLiteral("fake-file-manager"));
    bus.unregisterService(fileManagerService);
    bus.unregisterObject(fileManagerPath);
}

void WindowServicesTest::revealAsksTheFileManager_data()
{
    QTest::addColumn<QString>("relative");
    QTest::addColumn<QString>("expectedUri");
    QTest::newRow("a file") << "notes.txt"
                            << "/notes.txt";
    // The blank becomes %20, U+00DC its two UTF-8 bytes C3 9C, and the hash %23, since a bare hash
    // would start a URL fragment.
    QTest::newRow("blanks, a hash and non-ASCII are percent-encoded")
        << "Fotos 2024/\u00dcrlaub #1.jpg"
        << "/Fotos%202024/%C3%9Crlaub%20%231.jpg";
    QTest::newRow("a folder") << "Fotos 2024"
                              << "/Fotos%202024";
    // U+EFE9 is U+EF00 plus the byte E9, so the URI must carry %E9 and not the character's three
    // UTF-8 bytes.
    QTest::newRow("a name that is not UTF-8 keeps its byte") << QStringLiteral("caf\uefe9/x.jpg")
                                                             << "/caf%E9/x.jpg";
    QTest::newRow("a folder named with a trailing slash") << "Fotos 2024/"
                                                          << "/Fotos%202024";
    QTest::newRow("dot segments are resolved") << "Fotos 2024/../notes.txt"
                                               << "/notes.txt";
}

void WindowServicesTest::revealAsksTheFileManager()
{
    QFETCH(QString, relative);
    QFETCH(QString, expectedUri);
    QVERIFY(registerFileManager());
    qv::platform::revealInFileManager(m_tree->path(relative));
    QTRY_COMPARE(m_fake.shownItems.size(), 1);
    QCOMPARE(m_fake.shownItems.first(), QStringList{QStringLiteral("file://") + m_tree->root() + expectedUri});
    QCOMPARE(m_fake.startupIds.first(), QString());
    // An answer came, so nothing else is opened.
    QTest::qWait(100);
    QCOMPARE(m_opened.urls.size(), 0);
    unregisterFileManager();
}

void WindowServicesTest::revealReturnsBeforeTheFileManagerAnswers()
{
    QVERIFY(registerFileManager());
    // The stand-in answers only when this thread's event loop runs, so a
    // call that waited for it could not have returned with nothing received.
    qv::platform::revealInFileManager(m_tree->path(QStringLiteral("notes.txt")));
    QCOMPARE(m_fake.shownItems.size(), 0);
    QTRY_COMPARE(m_fake.shownItems.size(), 1);
    unregisterFileManager();
}

void WindowServicesTest::revealWithoutAFileManagerOpensTheContainingFolder()
{
    QVERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(fileManagerService));
    qv::platform::revealInFileManager(m_tree->path(QStringLiteral("Fotos 2024/\u00dcrlaub #1.jpg")));
    QTRY_COMPARE(m_opened.urls.size(), 1);
    // The handler gets the folder that holds the file, not the file itself.
    QCOMPARE(m_opened.urls.first(), QUrl::fromLocalFile(m_tree->path(QStringLiteral("Fotos 2024"))));
    QCOMPARE(m_fake.shownItems.size(), 0);
}

// Tried with and without a file manager, because either route could react to an empty path: the
// first by a ShowItems call, the second by opening a URL. The final check on the URLs covers both
// halves.
void WindowServicesTest::emptyPathDoesNothing()
{
    QVERIFY(registerFileManager());
    qv::platform::revealInFileManager(QString());
    QTest::qWait(300);
    QCOMPARE(m_fake.shownItems.size(), 0);
    unregisterFileManager();
    qv::platform::revealInFileManager(QString());
    QTest::qWait(300);
    QCOMPARE(m_opened.urls.size(), 0);
}

void WindowServicesTest::fixedAnswers()
{
    QCOMPARE(qv::platform::fileManagerDisplayName(), QStringLiteral("File Manager"));

    QPalette palette = QApplication::palette();
    // An alpha below 255 shows that the accent colour keeps its transparency as well.
    palette.setColor(QPalette::Highlight, QColor(0x12, 0x34, 0x56, 0x78));
    QApplication::setPalette(palette);
    QCOMPARE(qv::platform::systemAccentColor(), QColor(0x12, 0x34, 0x56, 0x78));

    // Null widgets are ignored.
    qv::platform::polishMainWindow(nullptr);
    qv::platform::applySidebarMaterial(nullptr);
    QWidget panel;
    QVERIFY(!panel.autoFillBackground());
    qv::platform::applySidebarMaterial(&panel);
    QVERIFY(panel.autoFillBackground());
}

QTEST_MAIN(WindowServicesTest)
#include "tst_windowservices.moc"
