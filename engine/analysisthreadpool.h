#pragma once

// The thread pool every analysis works on: scans, comparisons and the jobs
// and per-source tasks that run them.

class QThreadPool;

namespace qv {

// One pool for the process, as many threads as the machine runs at once.
// It is not Qt's global pool: Qt's raster painting splits large fills and
// image conversions over the global pool and waits for them on the GUI
// thread, so an analysis that kept that pool busy would stall the window.
QThreadPool *analysisThreadPool();

} // namespace qv
