// main of the tests of the loads, which run on the event loop: one QCoreApplication, and the
// document reader of this build for the children that parse documents.
#include "sources/parse_job.h"
#include "tests/support/parse_helper.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    zelvo::set_parse_worker_program(zelvo::test::parse_helper());
    QCoreApplication app(argc, argv);
    // A program that holds a PDF load and says its readers' ids, for a test that kills it.
    if (const QString held = qEnvironmentVariable("ZELVO_TEST_HOLD_PDF"); !held.isEmpty()) {
        auto *job = new zelvo::ParseJob(&app);
        job->set_worker_count(2);
        job->set_pdf_file(held);
        job->start();
        auto *timer = new QTimer(&app);
        QObject::connect(timer, &QTimer::timeout, [job, timer] {
            const QList<qint64> pids = job->worker_pids();
            if (pids.size() < 2 || pids[0] <= 0 || pids[1] <= 0)
                return;
            std::printf("%lld %lld\n", pids[0], pids[1]);
            std::fflush(stdout);
            timer->stop();
        });
        timer->start(10);
        return app.exec();
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
