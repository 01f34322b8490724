// The typed formula in the software extended arithmetic, built into a shared
// library of its own (every symbol hidden but this function's) so that one
// program can hold it beside the x87 build of the same code.
#include "Formula.h"

#include <cstddef>
#include <string_view>

static_assert(GRAPH3D_SOFT_EXTENDED, "this file is built with the software arithmetic");

// The formula's z at (x, ys[j]) into z[j] (NaN at a hole): 1; 0 when the text
// is refused, -1 when a constant overflows.
extern "C" __attribute__((visibility("default"))) int SoftFormulaRow(const char *text, std::size_t length, double x,
                                                                     const double *ys, int n, double *z)
{
    TFormulaRefusal refusal;
    const auto formula = TFormula::Read(std::string_view(text, length), refusal);
    if (!formula)
        return 0;
    if (formula->ConstantOverflows())
        return -1;
    TFormulaWork work;
    formula->EvaluateRow(x, ys, n, z, work);
    return 1;
}
