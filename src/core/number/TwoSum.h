#pragma once
// Knuth's two-sum, for any binary floating-point type that rounds to nearest.

// The rounding error of sum = u + v: u + v = sum + error exactly.
//   TwoSumError(1.0, 0x1p-60, 1.0) == 0x1p-60
template <class T>
T TwoSumError(T u, T v, T sum)
{
    const T vv = sum - u;
    return (u - (sum - vv)) + (v - vv);
}
