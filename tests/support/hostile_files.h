#pragma once

// Things in a file's place that are no regular file, made by the test itself: a named pipe
// nobody writes to, a device node, a link to an endless device. And a watchdog, since the
// fault these catch is a hang.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace zelvo::test {

/// A named pipe at path that no one ever writes to: opening it for reading blocks.
inline bool make_fifo(const std::filesystem::path &path)
{
    return ::mkfifo(path.c_str(), 0600) == 0;
}

/// A character device node at path, the same device as /dev/zero (1, 5): reading it never
/// ends. False when the system does not permit it (no privilege, a nodev mount), so the caller
/// can skip.
inline bool make_zero_device_node(const std::filesystem::path &path)
{
    return ::mknod(path.c_str(), S_IFCHR | 0600, ::makedev(1, 5)) == 0;
}

/// A character device node like /dev/null (1, 3); see make_zero_device_node.
inline bool make_null_device_node(const std::filesystem::path &path)
{
    return ::mknod(path.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0;
}

/// The kind of what is at path, links not followed: 'f' regular, 'p' pipe, 'c' character
/// device, 'l' link, 'd' folder, '?' anything else or nothing.
inline char kind_at(const std::filesystem::path &path)
{
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0)
        return '?';
    if (S_ISREG(info.st_mode))
        return 'f';
    if (S_ISFIFO(info.st_mode))
        return 'p';
    if (S_ISCHR(info.st_mode))
        return 'c';
    if (S_ISLNK(info.st_mode))
        return 'l';
    if (S_ISDIR(info.st_mode))
        return 'd';
    return '?';
}

/// Runs work on another thread and gives its result; a hang past the limit ends the whole
/// test program with a message (the blocked thread could never be joined).
template<typename Work>
auto without_hanging(Work work, const char *what,
                     std::chrono::seconds limit = std::chrono::seconds(20))
{
    auto result = std::async(std::launch::async, std::move(work));
    if (result.wait_for(limit) != std::future_status::ready) {
        std::fprintf(stderr, "HANG: %s did not return within %lld s\n", what,
                     static_cast<long long>(limit.count()));
        std::fflush(stderr);
        std::_Exit(1);
    }
    return result.get();
}

/// Ends the whole test program with a message if it is still alive after limit: for work that
/// must run on the main thread (the window's), where without_hanging cannot serve.
class HangWatch
{
public:
    explicit HangWatch(const char *what, std::chrono::seconds limit = std::chrono::seconds(60))
        : m_thread([this, what, limit] {
              std::unique_lock lock(m_mutex);
              if (!m_done_signal.wait_for(lock, limit, [this] { return m_done; })) {
                  std::fprintf(stderr, "HANG: %s did not end within %lld s\n", what,
                               static_cast<long long>(limit.count()));
                  std::fflush(stderr);
                  std::_Exit(1);
              }
          })
    {}
    ~HangWatch()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_done_signal.notify_one();
        m_thread.join();
    }
    HangWatch(const HangWatch &) = delete;
    HangWatch &operator=(const HangWatch &) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_done_signal;
    bool m_done = false;
    std::thread m_thread;
};

} // namespace zelvo::test
