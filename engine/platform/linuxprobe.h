#pragma once

// Readers of the Linux processor facts behind detectCapabilities(), apart so
// that tests can feed them a made-up /proc or /sys.

#include <QByteArray>
#include <QList>
#include <QString>

namespace qv::platform::linuxprobe {

// A kernel CPU list such as "0-3,8,10-11"; empty when malformed.
QList<int> parseCpuList(const QByteArray &text);

// The processor name from /proc/cpuinfo text; empty when it names none.
QString cpuModelName(const QByteArray &cpuinfo);

// Physical performance cores of a hybrid processor under the sysfs root
// (normally "/sys"); 0 when the processor is not hybrid or it cannot be told.
int countPerformanceCores(const QString &sysfsRoot);

} // namespace qv::platform::linuxprobe
