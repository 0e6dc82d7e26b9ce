#pragma once

/*  Sums across the lanes of registers, with the lane order the voices need. Only the lane
    kernels include this (see LaneArch.h).
*/

#include <cstddef>

namespace
{
/** Lane i of the result is the sum of every lane of registers[i] (one register per voice, its
    copies side by side, copy-major).

    Written register by register on purpose: the library's horizontal sum of a whole array of
    registers returns the sums in another lane order on AVX-512 (0 1 4 5 2 3 6 7 ...), which
    gave one voice another voice's oscillators. */
template <typename Batch>
inline Batch sumEachRegister (const Batch* registers) noexcept
{
    using Value = typename Batch::value_type;
    constexpr auto size = Batch::size;
    alignas (64) Value totals[size];

    for (std::size_t i = 0; i < size; ++i)
        totals[i] = reduceLanes (registers[i]);

    return Batch::load_aligned (totals);
}
} // namespace
