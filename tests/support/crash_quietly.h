#pragma once

// Children that a test kills with SIGSEGV should die at once. Under the address sanitizer a
// child would first write a symbolized report of the "crash", which on a loaded machine takes
// longer than the test waits.

#include "core/address_sanitizer.h"

#include <QByteArray>
#include <QtGlobal>

namespace zelvo::test {

/// Lets children started from now on die of SIGSEGV without the sanitizer's report.
inline void let_children_crash_quietly()
{
#ifdef ZELVO_ADDRESS_SANITIZER
    QByteArray options = qgetenv("ASAN_OPTIONS");
    if (!options.contains("handle_segv=0"))
        qputenv("ASAN_OPTIONS", options + (options.isEmpty() ? "" : ":") + "handle_segv=0");
#endif
}

} // namespace zelvo::test
