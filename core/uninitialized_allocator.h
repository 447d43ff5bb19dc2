#pragma once

// A vector whose resize leaves new elements of a plain type unset, for lists that are written
// whole afterwards, perhaps by several threads at once: zeroing a book's worth first would
// touch every page on one thread.

#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace zelvo {

/// std::allocator, but an element made without a value is default-initialized: a number is
/// left as the memory holds it.
template<typename T> class uninitialized_allocator : public std::allocator<T>
{
public:
    using value_type = T;
    template<typename U> struct rebind
    {
        using other = uninitialized_allocator<U>;
    };

    uninitialized_allocator() = default;
    template<typename U> uninitialized_allocator(const uninitialized_allocator<U> &) noexcept {}

    template<typename U> void construct(U *at) noexcept(std::is_nothrow_default_constructible_v<U>)
    {
        ::new (static_cast<void *>(at)) U;
    }
    template<typename U, typename... Args> void construct(U *at, Args &&...args)
    {
        ::new (static_cast<void *>(at)) U(std::forward<Args>(args)...);
    }
};

/// A vector of plain numbers whose resize leaves the new ones unset; assign and push_back set
/// them as usual.
template<typename T> using uninitialized_vector = std::vector<T, uninitialized_allocator<T>>;

} // namespace zelvo
