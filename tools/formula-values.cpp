// graph3d-formula-values: random formulas, each run over a grid of samples,
// one line per formula: a hash of every sample's z (its bits; a hole as a
// value no sample has), the holes, and the formula. Two builds of graph3d
// (x87 and software arithmetic, x86-64 and arm64, native and WebAssembly)
// must print the same lines: every sample's z is the same everywhere.
//   graph3d-formula-values [COUNT [SEED]]      (default 400 formulas, seed 1)
// The formulas come from a fixed generator of integers, so the same COUNT and
// SEED give the same formulas on every machine.

#include "Formula.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

class TRandom {
public:
    explicit TRandom(uint64_t seed) : FState(seed) {}
    // splitmix64
    uint64_t Next()
    {
        uint64_t z = (FState += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(n)); }

private:
    uint64_t FState;
};

const char *const kConstants[] = {"2",     "0.5",  "3.25", "1e-3",  "0.1",   "7",     "1e300", "1e-300",
                                  "1e4000", "0",   "100",  "pi",    "e",     "1.0000000000000000001",
                                  "6.02214076e23", ".75", "5."};
const char *const kFunctions[] = {"abs", "sqrt", "exp", "ln", "log", "sin", "cos", "tan", "asin", "acos", "atan", "sinh", "cosh", "tanh"};

std::string Formula(TRandom &random, int depth)
{
    const int pick = depth <= 0 ? random.Below(3) : random.Below(10);
    switch (pick) {
    case 0:
        return random.Below(2) ? "x" : "y";
    case 1:
        return kConstants[random.Below(static_cast<int>(std::size(kConstants)))];
    case 2:
        return random.Below(2) ? "y" : "x";
    // Each draw in a statement of its own: the order in which a compiler
    // evaluates the operands of "+" is its own choice.
    case 3:
    case 4: {
        const std::string name = kFunctions[random.Below(static_cast<int>(std::size(kFunctions)))];
        return name + "(" + Formula(random, depth - 1) + ")";
    }
    case 5: {
        const int power = random.Below(13) - 6;
        const std::string base = Formula(random, depth - 1);
        return "(" + base + ")^" + (power < 0 ? "(" + std::to_string(power) + ")" : std::to_string(power));
    }
    case 6:
        return "-" + Formula(random, depth - 1);
    default: {
        const char *const operators[] = {" + ", " - ", "*", "/"};
        const std::string left = Formula(random, depth - 1);
        const char *const op = operators[random.Below(4)];
        const std::string right = Formula(random, depth - 1);
        return "(" + left + op + right + ")";
    }
    }
}

// x and y at the samples: a grid over [-3, 3], and values at the ends of
// the ranges and near the functions' hard places.
std::vector<double> Samples()
{
    std::vector<double> at;
    for (int i = 0; i <= 40; ++i)
        at.push_back(-3 + i * 0.15);
    for (const double v : {0.0, -0.0, 5e-324, -1e-310, 1e-20, 0.7853981633974483, 1.5707963267948966, 710.0,
                           -745.5, 11355.0, 1e18, 9.3e18, -2e19, 1e300, 3.141592653589793})
        at.push_back(v);
    return at;
}

} // namespace

int main(int argc, char **argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 400;
    TRandom random(argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1);
    const std::vector<double> samples = Samples();
    TFormulaWork work;
    for (int n = 0; n < count; ++n) {
        const std::string text = Formula(random, 2 + random.Below(5));
        TFormulaRefusal refusal;
        const auto formula = TFormula::Read(text, refusal);
        if (!formula) {
            std::printf("refused %s: %s\n", text.c_str(), refusal.Text().c_str());
            continue;
        }
        uint64_t hash = 0xcbf29ce484222325ull; // FNV-1a over the bytes of each z
        int holes = 0;
        std::vector<double> row(samples.size());
        for (const double x : samples) {
            // A row at a time, as a Start's grid has them worked out.
            formula->EvaluateRow(x, samples.data(), static_cast<int>(samples.size()), row.data(), work);
            for (const double z : row) {
                uint64_t bits = 0x7ff4000000000001ull; // a signalling NaN: no z is one
                if (std::isnan(z))
                    ++holes;
                else
                    std::memcpy(&bits, &z, sizeof bits);
                for (int b = 0; b < 8; ++b)
                    hash = (hash ^ ((bits >> (8 * b)) & 0xff)) * 0x100000001b3ull;
            }
        }
        std::printf("%016llx %5d %s%s\n", static_cast<unsigned long long>(hash), holes,
                    formula->ConstantOverflows() ? "(overflowing constant) " : "", text.c_str());
    }
    return 0;
}
