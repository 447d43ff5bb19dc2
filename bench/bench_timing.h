#pragma once

#include <algorithm>
#include <chrono>
#include <type_traits>
#include <vector>

namespace zelvo::bench {

/// The median wall time of `runs` calls of work, in milliseconds; work may take the run's
/// number (0, 1, ...) to vary its input.
template<typename F> double median_ms(int runs, F &&work)
{
    using Clock = std::chrono::steady_clock;
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        if constexpr (std::is_invocable_v<F &, int>)
            work(i);
        else
            work();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

} // namespace zelvo::bench
