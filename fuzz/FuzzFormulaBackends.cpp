// Any bytes as a typed formula and a sample point: the x87 build and the
// software arithmetic (the same code built for it, in a library of its own)
// read it alike and give the same z bit for bit, or both a hole, at the point
// and at a few fixed ones, a row at a time.
#include "Formula.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string_view>

extern "C" int SoftFormulaRow(const char *text, std::size_t length, double x, const double *ys, int n, double *z);

static_assert(!GRAPH3D_SOFT_EXTENDED, "the fuzz target holds the x87 build beside the software one");

namespace {

// A sample's coordinate is always a finite double.
double Finite(const uint8_t *bytes)
{
    double v = 0;
    std::memcpy(&v, bytes, sizeof v);
    return std::isfinite(v) ? v : 0.5;
}

bool Same(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 16)
        return 0;
    const double x = Finite(data), y = Finite(data + 8);
    const std::string_view text(reinterpret_cast<const char *>(data + 16), size - 16);
    TFormulaRefusal refusal;
    const auto formula = TFormula::Read(text, refusal);
    const double ys[] = {y, 0.0, -0.0, 1.5, -2.25, 1e-300, 1e300, 0.7071067811865476};
    constexpr int n = static_cast<int>(std::size(ys));
    double soft[n], hard[n];
    const int read = SoftFormulaRow(text.data(), text.size(), x, ys, n, soft);
    if (!formula)
        return read == 0 ? 0 : (std::abort(), 0);
    if (read != (formula->ConstantOverflows() ? -1 : 1))
        std::abort();
    if (read != 1)
        return 0;
    TFormulaWork work;
    formula->EvaluateRow(x, ys, n, hard, work);
    for (int j = 0; j < n; ++j)
        if (!Same(soft[j], hard[j]))
            std::abort();
    return 0;
}
