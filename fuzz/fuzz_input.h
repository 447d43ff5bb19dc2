#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zelvo::fuzz {

/// Arbitrary bytes as UTF-16: two bytes a unit, so lone surrogates come up too.
inline QString utf16_from_bytes(const std::uint8_t *data, std::size_t size)
{
    QString text(qsizetype(size / 2), Qt::Uninitialized);
    if (!text.isEmpty())
        std::memcpy(text.data(), data, size / 2 * 2);
    return text;
}

/// Takes a value of type T from the front of the input, or a zero value when it is too short.
template<typename T> T take(const std::uint8_t *&data, std::size_t &size)
{
    T value{};
    if (size >= sizeof(T)) {
        std::memcpy(&value, data, sizeof(T));
        data += sizeof(T);
        size -= sizeof(T);
    }
    return value;
}

} // namespace zelvo::fuzz

// A broken property stops the fuzzer with the input that broke it.
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "check failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__);    \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)
