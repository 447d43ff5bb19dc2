// The file loaders against what is no regular file, and against files beyond the size bound:
// each gives a message at once, without blocking and without reading.
#include "../support/hostile_files.h"
#include "core/address_sanitizer.h"
#include "sources/loaders.h"
#include "sources/regular_file.h"
#include "tests/support/job_run.h"
#include "tests/support/print_qstring.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <cstdio>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zelvo {
namespace {

namespace fs = std::filesystem;

// Gives each test its own temporary folder, removed with everything in it when the test object is
// destroyed.
class HostileFiles : public ::testing::Test
{
protected:
    // A fatal failure in SetUp makes Google Test skip the body of the test, so no test runs
    // without its folder.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    fs::path path(const char *name) const { return fs::path(dir.filePath(name).toStdString()); }

    /// A sparse file of size bytes: it takes no room on the disk, yet reports its size.
    QString sparse(const char *name, std::int64_t size) const
    {
        const fs::path p = path(name);
        // The file starts empty and ftruncate then extends it without writing, which leaves a hole
        // that reads as zero bytes.
        const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::ftruncate(fd, off_t(size)), 0);
        ::close(fd);
        return QString::fromStdString(p.string());
    }

    QTemporaryDir dir;
};

// Pairs a loader with the name shown when a check fails. The tests loop over the table below, so a
// loader added there goes through the same cases.
struct Loader
{
    const char *name;
    std::function<LoadResult(const QString &)> load;
};

const Loader LOADERS[] = {
    {"text file", [](const QString &p) { return test::read_text(p); }},
    {"PDF", [](const QString &p) { return test::read_pdf(p); }},
};

TEST_F(HostileFiles, NoRegularFile_RefusedAtOnceWithWhatItIs)
{
    ASSERT_TRUE(test::make_fifo(path("pipe")));
    fs::create_symlink("/dev/zero", path("zero-link"));
    // Making a device node usually needs special rights, so a refusal is remembered instead of
    // failing the test.
    const bool have_node = test::make_zero_device_node(path("zero-node"));
    struct Case
    {
        const char *name;
        const char *words;
    };
    // The names are relative to the temporary folder, and the words are the part of the message
    // that says what the path is. The link is judged by its target, the device.
    std::vector<Case> cases = {{"pipe", "named pipe (FIFO), not a regular file"},
                               {"zero-link", "device, not a regular file"}};
    if (have_node)
        cases.push_back({"zero-node", "device, not a regular file"});
    for (const Loader &loader : LOADERS) {
        for (const Case &c : cases) {
            const QString p = QString::fromStdString(path(c.name).string());
            // On this thread: the loads run on its event loop.
            const test::HangWatch watch("a loader on a hostile file");
            const LoadResult r = loader.load(p);
            ASSERT_FALSE(r.ok()) << loader.name << " " << c.name;
            // The message has to begin with the path as it was given, also for the link, and not
            // with the path it leads to.
            EXPECT_TRUE(r.error.startsWith(p + QStringLiteral(": "))) << r.error.toStdString();
            EXPECT_TRUE(r.error.contains(QLatin1StringView(c.words))) << r.error.toStdString();
        }
    }
    // Comes after the loops, so the pipe and the link have been checked by then; the skip only
    // reports that the node was left out.
    if (!have_node)
        GTEST_SKIP() << "this system does not permit making a device node; the rest passed";
}

TEST_F(HostileFiles, BeyondTheBound_RefusedBeforeReading)
{
    // Sparse: were it read, the test would take 2 GiB of memory and seconds.
    const QString huge = sparse("huge.txt", std::int64_t(2) * 1024 * 1024 * 1024);
    // One byte more than the bound is the smallest size to be refused. The file holds only zeros
    // and has no PDF signature, so getting the message about size from the PDF loader shows that
    // size is judged before content.
    const QString just_over = sparse("over.pdf", MAX_INPUT_BYTES + 1);
    for (const Loader &loader : LOADERS) {
        for (const QString &p : {huge, just_over}) {
            const LoadResult r = loader.load(p);
            ASSERT_FALSE(r.ok()) << loader.name;
            EXPECT_TRUE(r.error.startsWith(p + QStringLiteral(": "))) << r.error.toStdString();
            EXPECT_TRUE(r.error.contains(QStringLiteral("larger than 256 MiB")))
                << r.error.toStdString();
        }
    }
}

TEST_F(HostileFiles, ReadRegularFile_BoundIsInclusive)
{
    QFile file(QString::fromStdString(path("ten").string()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("0123456789");
    // QFile buffers what is written; closing it brings the ten bytes to the disk before they are
    // read back.
    file.close();
    QString error;
    // Ten bytes pass with a bound of 10 and are refused with a bound of 9, so the comparison is
    // "larger than", not "at least".
    const auto at_bound = read_regular_file(file.fileName(), 10, error);
    ASSERT_TRUE(at_bound.has_value()) << error.toStdString();
    EXPECT_EQ(*at_bound, "0123456789");
    EXPECT_FALSE(read_regular_file(file.fileName(), 9, error).has_value());
    EXPECT_TRUE(error.contains(QStringLiteral("larger than 9 bytes"))) << error.toStdString();
}

TEST_F(HostileFiles, OutOfMemory_GivesTheLoadersMessageInPlainWords)
{
#ifdef ZELVO_ADDRESS_SANITIZER
    GTEST_SKIP() << "the address sanitizer reserves more address space than the limit allows";
#else
    // A file under the bound whose text needs more memory than the process may have: the
    // child gets little address space beyond what it holds, then reads the file.
    const QString p = sparse("big.txt", std::int64_t(150) << 20);
    // The limit applies to a whole process and would starve the tests that follow, so it is set in
    // a child. The child reports through its exit code: 0 for the expected message, 2 for another
    // outcome, 3 when no limit could be set.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        long pages = 0;
        // The first number in statm is the size of the address space in pages. If it cannot be
        // read, pages stays 0 and the child gives up with code 3.
        if (FILE *statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%ld", &pages) != 1)
                pages = 0;
            std::fclose(statm);
        }
        // Current size plus 200 MiB. The 150 MiB of the file fit into that, but as a QString, with
        // two bytes for each character, they would need 300 MiB. For example, 10000 pages of 4096
        // bytes give a limit of about 239 MiB.
        const rlim_t limit = rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE)) + (rlim_t(200) << 20);
        const rlimit address_space{limit, limit};
        if (pages == 0 || ::setrlimit(RLIMIT_AS, &address_space) != 0)
            ::_exit(3);
        // The child then leaves through _exit, which runs no exit handlers and flushes no buffers
        // copied from the parent, so nothing is printed twice.
        const LoadResult r = test::read_text(p);
        ::_exit(!r.ok() && r.error == QLatin1StringView(TEXT_OUT_OF_MEMORY_MESSAGE) ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // An allocation failure that nobody catches aborts the process; it would show here as a signal
    // and not as an exit code.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    if (WEXITSTATUS(status) == 3)
        GTEST_SKIP() << "the address space could not be limited";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: no failure, or another message";
#endif
}

} // namespace
} // namespace zelvo
