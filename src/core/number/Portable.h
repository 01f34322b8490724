#pragma once
// Two C++20 library pieces some standard libraries lack (libc++ 13, which the
// WebAssembly build uses), written so that every build has them.

#include <memory>

// std::bit_cast: the same bits seen as another type of the same size.
//   BitCast<uint64_t>(1.0) == 0x3ff0000000000000
template <class To, class From>
constexpr To BitCast(const From &from) noexcept
{
    static_assert(sizeof(To) == sizeof(From));
    return __builtin_bit_cast(To, from);
}

// std::make_unique_for_overwrite: a default-initialised object on the heap
// (what its constructors set is set, nothing else is zeroed).
template <class T>
std::unique_ptr<T> MakeUniqueForOverwrite()
{
    return std::unique_ptr<T>(new T);
}
