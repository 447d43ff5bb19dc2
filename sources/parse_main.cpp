// The document reader: the child program in which the reader parses an untrusted document,
// under the limits it sets. It links only what parsing needs, so that it starts in a few
// milliseconds, and does nothing unless the reader started it.
#include "sources/parse_worker.h"

#include <cstdio>

int main(int argc, char *argv[])
{
    if (const std::optional<int> worker = zelvo::run_parse_worker_if_asked(argc, argv))
        return *worker;
    std::fputs("zelvo-parse reads documents for Zelvo-Reader, which starts it.\n", stderr);
    return 2;
}
