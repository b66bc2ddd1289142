#pragma once

// Byte counts read from session files or agent arguments may be as large as
// 64 bits allow; these helpers keep arithmetic on them defined.

#include <QtGlobal>

#include <cmath>
#include <limits>

namespace qv {

// The sum of two byte counts, stopping at the 64-bit limits instead of wrapping.
inline qint64 addByteSizes(qint64 total, qint64 bytes)
{
    qint64 sum = 0;
    if (qAddOverflow(total, bytes, &sum))
        return bytes > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return sum;
}

// A finite double truncated towards zero into the 64-bit range; converting a
// value beyond it directly is undefined. NaN gives `nanValue`.
inline qint64 clampToInt64(double value, qint64 nanValue = 0)
{
    // 2^63 is exact as a double; every double below it converts safely.
    constexpr double limit = 9223372036854775808.0;
    if (std::isnan(value))
        return nanValue;
    if (value >= limit)
        return std::numeric_limits<qint64>::max();
    if (value <= -limit)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(value);
}

} // namespace qv
