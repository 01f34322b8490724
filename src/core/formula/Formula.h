#pragma once
// A surface z = f(x, y) as the user types it, read once into a small program
// that is then run for every sample of the grid.
//
//   expr     := term { ("+" | "-") term }
//   term     := unary { ("*" | "/") unary }
//   unary    := { "+" | "-" } power
//   power    := primary [ "^" exponent ]          (a second "^" is refused)
//   exponent := [sign] INT | "(" [sign] INT ")"   (a whole number from -64 to 64)
//   primary  := NUMBER | x | y | pi | e | FUNCTION "(" expr ")" | "(" expr ")"
//
// Blanks (space, tab) may stand between any two tokens. Names are
// case-sensitive. A NUMBER is a C decimal constant as strtod reads it, without
// hexadecimal or suffix; an "e" belongs to it only when digits follow. Every
// operation is done in extended precision and rounded to it; the value is
// rounded to double once, as the sample's z. Where an operation gives no finite
// value (an invalid operation, a division by zero, an overflow), or z is beyond
// the double range, the sample is a hole.

#include "Arith.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The formula a fresh program draws: the same values, sample for sample, as
// FunctionXY.
inline constexpr std::string_view kDefaultFormula = "cos(4*x^2 + 2*y^2) * exp(-(x^2 + y^2))";

// The longest text read (in characters), and the most "(" open at once.
inline constexpr int kFormulaLongest = 4096;
inline constexpr int kFormulaDeepest = 256;

// What the language offers, for the line under the field and the manual.
inline constexpr std::string_view kFormulaNames =
    "x, y, pi, e, + - * / ^ (a whole power from -64 to 64), abs, sqrt, exp, ln (or log), sin, cos, tan, asin, "
    "acos, atan, sinh, cosh, tanh";

class TFormula;

// The working space of evaluations, kept between them: the operand stack, and
// for each call of a function the results of the last arguments it met. A
// function gives the same for the same argument, and over a grid most
// arguments come again (sin(x) all along a row, cos(y) in every row), so a
// result found here is the one the function would give.
class TFormulaWork {
public:
    struct TRemembered {
        TExtendedBits Argument;
        TExtendedBits Result;
        bool Valid = false;
    };

private:
    friend class TFormula;
    uint64_t FSerial = 0; // the formula the results belong to
    int FSlotBits = 0;    // each call remembers 2^FSlotBits results
    std::vector<TExtended> FStack;  // the operands, a row of them at each level
    std::vector<uint8_t> FHole;     // whether each sample of the row is a hole
    std::vector<TRemembered> FRemembered; // 2^FSlotBits for each call
};

// Why a text is not a formula, and where: Position is the 1-based character
// (UTF-8 code point) at which reading from the left first fails; the text's
// length + 1 for its end.
//   Reason "an operator is missing", Position 3 for "2 x"
struct TFormulaRefusal {
    std::string Reason;
    int Position = 0;
    // "an operator is missing at character 3"
    std::string Text() const;
};

class TFormula {
public:
    // The formula of text, or nothing, with why in refusal. Nothing in the
    // text is run; the constants are converted here, left to right.
    //   Read("x*y") -> x*y     Read("x^2^3") -> nothing, "a second \"^\"..." at 4
    static std::optional<TFormula> Read(std::string_view text, TFormulaRefusal &refusal);

    // Whether a constant's value reaches 2^16384 (a Start stops with
    // "Floating point overflow" before it reads the fields).
    bool ConstantOverflows() const { return FConstantOverflows; }

    // Whether this is the default formula, whatever its spacing: the same
    // program, so the same values as FunctionXY, which its grid shortcut gives.
    bool IsDefault() const;

    // The program as bytes: equal for two formulas exactly when they give the
    // same values (whatever their spacing).
    std::string Key() const;

    // z at (x, y), or nothing where the formula is undefined there (a hole).
    std::optional<double> Evaluate(double x, double y, TFormulaWork &work) const;
    // The same at (x, ys[j]) for the n values of ys, into z[j]; NaN at a
    // hole. Each value is the one Evaluate gives: the program is run on the
    // row an instruction at a time, so that dispatching an instruction is
    // paid once for the row.
    void EvaluateRow(double x, const double *ys, int n, double *z, TFormulaWork &work) const;

    enum class TOp : uint8_t {
        X, Y, Constant, Add, Subtract, Multiply, Divide, Negate, Power,
        Abs, Sqrt, Exp, Ln, Sin, Cos, Tan, Asin, Acos, Atan, Sinh, Cosh, Tanh
    };
    struct TInstruction {
        TOp Op;
        int32_t Argument; // a constant's index, a power's exponent
        bool operator==(const TInstruction &) const = default;
    };

private:
    friend class TFormulaReader;
    std::vector<TInstruction> FProgram; // postfix
    std::vector<TExtended> FConstants;
    std::size_t FStackDepth = 0;
    std::size_t FCalls = 0; // the function calls in the program
    bool FConstantOverflows = false;
    uint64_t FSerial = 0; // one for each formula read (its copies share it)
};
