// Saves must never leave a torn file: a child that saves in a loop is killed at random moments.
#include "persistence/json_text.h"
#include "persistence/prefs_store.h"

#include "prefs_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <random>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace zelvo {
namespace {

using test::read_file;
namespace fs = std::filesystem;

using SaveCrashTest = test::PrefsTest;

// Large enough that writing and flushing it takes a while, so kills land mid-save.
std::string payload(long long counter)
{
    std::string text(150000, char('a' + counter % 26));
    text += "\xC3\xA9" + std::to_string(counter);
    return text;
}

Prefs content(long long counter)
{
    return Prefs{
        {"note", "kept by every save"}, {"counter", counter}, {"payload", payload(counter)}};
}

// Saves until it is killed, writing one byte to report_fd after its first read and after each
// save, so that the parent can let it finish a few before the kill.
[[noreturn]] void save_forever(int report_fd)
{
    ::alarm(30); // a backstop should the parent die before killing us
    long long counter = _load_prefs_dict().value("counter", 0LL);
    for (;;) {
        const char done = 's';
        if (::write(report_fd, &done, 1) != 1)
            ::_exit(1);
        save_prefs({{"counter", ++counter}, {"payload", payload(counter)}});
    }
}

TEST_F(SaveCrashTest, KilledMidSave_FileHoldsOldOrNewContent)
{
    // The kill comes after the child has finished 0, 1 or 2 saves, at a random moment within
    // about two saves' time, whatever the speed of this build and machine.
    long long save_us = 0;
    for (int i = 0; i < 3; ++i) {
        const auto started = std::chrono::steady_clock::now();
        save_prefs(content(0));
        save_us =
            std::max<long long>(save_us, std::chrono::duration_cast<std::chrono::microseconds>(
                                             std::chrono::steady_clock::now() - started)
                                             .count());
    }
    std::mt19937 rng(4242);
    long long last = 0;
    int rounds = 0;
    int progressed = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (rounds < 80 && std::chrono::steady_clock::now() < deadline) {
        ++rounds;
        int report[2];
        ASSERT_EQ(::pipe(report), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(report[0]);
            save_forever(report[1]);
        }
        ::close(report[1]);
        const unsigned saves = rng() % 3;
        char byte = 0;
        bool reporting = true;
        for (unsigned i = 0; i <= saves && reporting; ++i)
            reporting = ::read(report[0], &byte, 1) == 1;
        if (reporting)
            std::this_thread::sleep_for(std::chrono::microseconds(rng() % (2 * save_us + 1000)));
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ::close(report[0]);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

        const std::string bytes = read_file(prefs_file());
        const std::optional<Prefs> value = parse_json_text(bytes);
        ASSERT_TRUE(value && value->is_object()) << "round " << rounds << ": torn file";
        const long long counter = value->value("counter", -1LL);
        ASSERT_GE(counter, last) << "round " << rounds << ": an older file came back";
        if (saves > 0) {
            ASSERT_GT(counter, last) << "round " << rounds << ": a finished save was lost";
        }
        ASSERT_EQ(bytes, format_json_text(content(counter))) << "round " << rounds;
        progressed += counter > last;
        last = counter;
    }
    int interrupted = 0; // temporary files of saves that a kill cut short
    for (const std::string &name : test::folder_names(prefs_folder())) {
        EXPECT_EQ(name.find(".unreadable-"), std::string::npos) << "no file was ever unreadable";
        interrupted += name != "preferences.json";
    }
    RecordProperty("rounds", rounds);
    RecordProperty("rounds_with_a_new_file", progressed);
    RecordProperty("interrupted_saves", interrupted);
    RecordProperty("saves_seen", int(last));
}

} // namespace
} // namespace zelvo
