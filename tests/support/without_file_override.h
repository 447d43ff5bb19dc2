#pragma once
// Permission-denied cases for tests that run as root (as CI does): the superuser ignores file
// permissions only through two capabilities, so a child that drops them meets the same
// refusals as any other user.

#include <functional>

#include <sys/wait.h>
#include <unistd.h>

#ifdef __linux__
#include <linux/capability.h>
#include <sys/syscall.h>
#endif

namespace zelvo::test {

/// Drops the right to read, write and search past file permissions; true on success (also
/// when there was no such right to drop).
inline bool drop_file_override()
{
#ifdef __linux__
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
        data[cap / 32].effective &= ~(1u << (cap % 32));
        data[cap / 32].permitted &= ~(1u << (cap % 32));
    }
    return ::syscall(SYS_capset, &header, data) == 0;
#else
    return ::geteuid() != 0;
#endif
}

/// Runs body in a forked child without that right and gives its answer; false when the child
/// could not drop it or died. Use only where no other thread of the test holds a lock.
inline bool without_file_override(const std::function<bool()> &body)
{
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0)
        ::_exit(drop_file_override() ? (body() ? 0 : 1) : 2);
    int status = 0;
    if (::waitpid(child, &status, 0) != child)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace zelvo::test
