// main of the tests of the loads, which run on the event loop: one QCoreApplication, and the
// same program serves as the children that parse documents.
#include "sources/parse_job.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (const std::optional<int> worker = zelvo::run_parse_worker_if_asked(argc, argv))
        return *worker;
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
