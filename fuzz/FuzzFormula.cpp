// Any bytes as a typed formula: reading gives a reason and a place inside the
// text (or just past its end), or a program; the program, run at a few points,
// gives a finite z or a hole, the same twice, and the same run on a row of
// them as one at a time. Reading never crashes, hangs or recurses deeper than
// the parentheses allowed.
#include "Formula.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    int characters = 0;
    for (const char c : text)
        characters += (static_cast<unsigned char>(c) & 0xc0) != 0x80;
    TFormulaRefusal refusal;
    const auto formula = TFormula::Read(text, refusal);
    if (!formula) {
        if (refusal.Reason.empty() || refusal.Position < 1 || refusal.Position > characters + 1 ||
            refusal.Position > kFormulaLongest + 1)
            std::abort();
        return 0;
    }
    if (characters > kFormulaLongest)
        std::abort();
    if (formula->ConstantOverflows())
        return 0;
    TFormulaWork work;
    constexpr double kAt[] = {0.0, -0.0, 1.5, -2.25, 1e-300, 1e300};
    double row[std::size(kAt)];
    for (const double x : kAt) {
        formula->EvaluateRow(x, kAt, static_cast<int>(std::size(kAt)), row, work);
        for (std::size_t j = 0; j < std::size(kAt); ++j) {
            const auto one = formula->Evaluate(x, kAt[j], work);
            if (one.has_value() == std::isnan(row[j]) || (one && std::memcmp(&*one, &row[j], sizeof row[j]) != 0))
                std::abort();
        }
    }
    for (const double x : kAt) {
        const double y = 0.75 - x;
        const auto z = formula->Evaluate(x, y, work);
        const auto again = formula->Evaluate(x, y, work);
        if (z.has_value() != again.has_value())
            std::abort();
        if (z && (!std::isfinite(*z) || std::signbit(*z) != std::signbit(*again) || *z != *again))
            std::abort();
    }
    return 0;
}
