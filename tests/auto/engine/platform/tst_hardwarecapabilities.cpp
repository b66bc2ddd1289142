/*
 * Checks how the processor and system description is probed and worded. The probe functions get
 * their input from outside, either as text or as the root of a small sysfs-like tree built in a
 * FixtureTree, so processors the test machine lacks can be played through. The summary line is
 * checked on records filled by hand. Full detection reads the real machine, so that test mostly
 * compares fields with each other or with what Qt and the standard library report.
 */
#include "fixturetree.h"
#include "platform/linuxprobe.h"
#include "platform/platform.h"

#include <QSysInfo>
#include <QtTest>

#include <thread>

using qv::platform::HardwareCapabilities;
namespace probe = qv::platform::linuxprobe;

namespace {

// Writes one small sysfs-like file below the fixture root.
void put(const FixtureTree &tree, const QString &relative, const QByteArray &text)
{
    // On failure QVERIFY records the error and returns from this helper only; the calling test
    // runs on with the file missing.
    QVERIFY(!tree.addFile(relative, text.size(), text).isEmpty());
}

// Threads of one physical core are written with the same package and core id. A negative capacity
// leaves the cpu_capacity file out, which differs from writing a 0.
void putCpu(const FixtureTree &tree, int cpu, int package, int core, int capacity = -1)
{
    const QString base = QStringLiteral("devices/system/cpu/cpu%1/").arg(cpu);
    put(tree, base + QStringLiteral("topology/physical_package_id"), QByteArray::number(package) + '\n');
    put(tree, base + QStringLiteral("topology/core_id"), QByteArray::number(core) + '\n');
    if (capacity >= 0)
        put(tree, base + QStringLiteral("cpu_capacity"), QByteArray::number(capacity) + '\n');
}

} // namespace

class tst_HardwareCapabilities : public QObject {
    Q_OBJECT
private slots:
    void summaryLineFormats_data()
    {
        QTest::addColumn<int>("threads");
        QTest::addColumn<int>("performance");
        QTest::addColumn<QString>("coresPart");
        // The "P" form needs a performance count above 0 and below the thread count. So 8 of 10
        // and 1 of 4 name their cores, while 8 of 8, 0 of 12 and 6 of 4 fall back to the plain
        // thread count.
        QTest::newRow("hybrid") << 10 << 8 << "10 cores (8P)";
        QTest::newRow("equal") << 8 << 8 << "8 threads";
        QTest::newRow("unknown cores") << 12 << 0 << "12 threads";
        QTest::newRow("more cores than threads") << 4 << 6 << "4 threads";
        QTest::newRow("one P core") << 4 << 1 << "4 cores (1P)";
    }

    void summaryLineFormats()
    {
        QFETCH(int, threads);
        QFETCH(int, performance);
        QFETCH(QString, coresPart);
        HardwareCapabilities capabilities;
        // Placeholder-like texts must come out as they are.
        capabilities.osLabel = QStringLiteral("Debian %2 12");
        // The label has parentheses of its own, which must survive inside the pair that the
        // summary line puts around it.
        capabilities.cpuLabel = QStringLiteral("AMD EPYC (x86_64)");
        capabilities.logicalThreads = threads;
        capabilities.performanceCores = performance;
        capabilities.cryptoBackend = QStringLiteral("OpenSSL SHA-256 (HW Accelerated)");
        capabilities.filesystemBackend = QStringLiteral("getdents64 + statx");
        // Filled in although the expected line does not contain it: the summary leaves the user
        // interface out.
        capabilities.uiBackend = QStringLiteral("Qt Widgets");
        QCOMPARE(capabilities.summaryLine(),
                 QStringLiteral("Debian %2 12 (AMD EPYC (x86_64)) \u00b7 ") + coresPart
                     + QStringLiteral(" \u00b7 OpenSSL SHA-256 (HW Accelerated) \u00b7 getdents64 + statx"));
    }

    void defaultRecordIsUnprobed()
    {
        const HardwareCapabilities capabilities;
        // Both counts start at 1, not 0, so code that divides by them or sizes a pool from them
        // works on an unprobed record too.
        QCOMPARE(capabilities.logicalThreads, 1);
        QCOMPARE(capabilities.performanceCores, 1);
        QVERIFY(!capabilities.sha256Accelerated);
        QVERIFY(capabilities.osLabel.isEmpty() && capabilities.cpuLabel.isEmpty());
        QVERIFY(capabilities.cryptoBackend.isEmpty() && capabilities.filesystemBackend.isEmpty());
        QVERIFY(capabilities.uiBackend.isEmpty());
    }

    void probeFillsEveryField()
    {
        const HardwareCapabilities capabilities = qv::platform::detectCapabilities();
        QVERIFY(!capabilities.osLabel.isEmpty());
        QVERIFY(capabilities.cpuLabel.endsWith(QStringLiteral(" (") + QSysInfo::currentCpuArchitecture() + QLatin1Char(')')));
        // The 3 covers the blank and the two parentheses around the architecture. A longer label
        // proves that some model text stands before them.
        QVERIFY(capabilities.cpuLabel.size() > QSysInfo::currentCpuArchitecture().size() + 3);
        // hardware_concurrency() may return 0 when the number is unknown, hence the floor of 1.
        QCOMPARE(capabilities.logicalThreads, int(std::max(1u, std::thread::hardware_concurrency())));
        // countPerformanceCores() answers 0 for a processor that is not hybrid, but the finished
        // record must hold at least 1 and no more than the thread count.
        QVERIFY(capabilities.performanceCores >= 1);
        QVERIFY(capabilities.performanceCores <= capabilities.logicalThreads);
        QCOMPARE(capabilities.cryptoBackend, capabilities.sha256Accelerated
                                                 ? QStringLiteral("OpenSSL SHA-256 (HW Accelerated)")
                                                 : QStringLiteral("OpenSSL SHA-256"));
        QCOMPARE(capabilities.filesystemBackend, QStringLiteral("getdents64 + statx"));
        QCOMPARE(capabilities.uiBackend, QStringLiteral("Qt Widgets"));
    }

    void cpuLists_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QList<int>>("cpus");
        // Ranges include both ends, and the line break that ends a sysfs file is no part of the
        // list.
        QTest::newRow("ranges and singles") << QByteArray("0-3,8,10-11\n") << QList<int>{0, 1, 2, 3, 8, 10, 11};
        QTest::newRow("single") << QByteArray("5") << QList<int>{5};
        QTest::newRow("empty") << QByteArray("\n") << QList<int>{};
        QTest::newRow("reversed range") << QByteArray("3-1") << QList<int>{};
        // The readable 0 is not kept either: a range with a bad end yields nothing.
        QTest::newRow("garbage") << QByteArray("0-x") << QList<int>{};
    }

    void cpuLists()
    {
        QFETCH(QByteArray, text);
        QFETCH(QList<int>, cpus);
        QCOMPARE(probe::parseCpuList(text), cpus);
    }

    void cpuModel_data()
    {
        QTest::addColumn<QByteArray>("cpuinfo");
        QTest::addColumn<QString>("model");
        // The model is listed once per thread but returned once, and its double blank shrinks to
        // one.
        QTest::newRow("x86") << QByteArray("processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R)  Core(TM) i7-12700\n"
                                           "processor\t: 1\nmodel name\t: Intel(R)  Core(TM) i7-12700\n")
                             << "Intel(R) Core(TM) i7-12700";
        // Without a "model name" line the "Hardware" line serves instead; with neither, as in the
        // next row, the result is empty.
        QTest::newRow("arm hardware line") << QByteArray("processor\t: 0\nBogoMIPS\t: 48.00\nHardware\t: BCM2835\n") << "BCM2835";
        QTest::newRow("nothing") << QByteArray("processor\t: 0\nBogoMIPS\t: 48.00\n") << "";
    }

    void cpuModel()
    {
        QFETCH(QByteArray, cpuinfo);
        QFETCH(QString, model);
        QCOMPARE(probe::cpuModelName(cpuinfo), model);
    }

    void intelHybridCountsPhysicalPerformanceCores()
    {
        // Two P cores with two threads each (cpu0-3), four E cores (cpu4-7).
        FixtureTree tree;
        put(tree, QStringLiteral("devices/cpu_core/cpus"), "0-3\n");
        put(tree, QStringLiteral("devices/cpu_atom/cpus"), "4-7\n");
        put(tree, QStringLiteral("devices/system/cpu/online"), "0-7\n");
        // Core ids come out as 0, 0, 1, 1 for cpu0-3 and 12 to 15 for cpu4-7. The four threads in
        // the P list thus fall on two distinct cores, and the expected answer is 2, not 4.
        for (int cpu = 0; cpu < 8; ++cpu)
            putCpu(tree, cpu, 0, cpu < 4 ? cpu / 2 : 8 + cpu);
        QCOMPARE(probe::countPerformanceCores(tree.root()), 2);
    }

    void armCapacitiesPickTheLargest()
    {
        FixtureTree tree;
        put(tree, QStringLiteral("devices/system/cpu/online"), "0-5\n");
        // There are no cpu_core or cpu_atom lists here, so capacity decides: cpu0-3 have 446, cpu4
        // and cpu5 have the largest value, 1024, and the count is 2.
        for (int cpu = 0; cpu < 6; ++cpu)
            putCpu(tree, cpu, 0, cpu, cpu < 4 ? 446 : 1024);
        QCOMPARE(probe::countPerformanceCores(tree.root()), 2);
    }

    void uniformProcessorIsNotHybrid_data()
    {
        QTest::addColumn<bool>("withCapacities");
        QTest::newRow("equal capacities") << true;
        QTest::newRow("no capacities") << false;
    }

    void uniformProcessorIsNotHybrid()
    {
        QFETCH(bool, withCapacities);
        FixtureTree tree;
        put(tree, QStringLiteral("devices/system/cpu/online"), "0-3\n");
        // With equal capacities the largest value belongs to all four cores, so it singles none
        // out; with -1 there is no capacity file to compare. Both rows must give 0.
        for (int cpu = 0; cpu < 4; ++cpu)
            putCpu(tree, cpu, 0, cpu, withCapacities ? 1024 : -1);
        // Only a P-core list without an E-core list is no hybrid either.
        put(tree, QStringLiteral("devices/cpu_core/cpus"), "0-3\n");
        QCOMPARE(probe::countPerformanceCores(tree.root()), 0);
        // A root that does not exist gives the same 0 as a uniform processor, not an error.
        QCOMPARE(probe::countPerformanceCores(tree.path(QStringLiteral("absent"))), 0);
    }
};

QTEST_GUILESS_MAIN(tst_HardwareCapabilities)
#include "tst_hardwarecapabilities.moc"
