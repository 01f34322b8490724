// Typed formulas: the values they give, against a reference worked outside
// the program (tools/reference/formula_table.py), and the texts they refuse.
#include "Formula.h"
#include "FunctionXY.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Holds the formula reader and evaluator to exact results: accepted texts are evaluated and
// compared bit for bit, refused ones by the full wording of the refusal. Read either gives a
// formula or gives nothing and leaves the reason in the TFormulaRefusal; Evaluate then gives z, or
// nothing at a hole. A constant beyond the range is no refusal: the text still reads, and
// ConstantOverflows tells, so it is asked before a table formula is evaluated. One TFormulaWork
// serves different formulas in turn, so a value must not depend on what an earlier formula left
// there.
struct TCase {
    const char *Text;
    double X, Y;
    uint64_t Z; // the bits of the double
    bool Hole;
};

// The included rows fill the fields by position (text, x, y, bits, hole), so a change to the order
// of TCase must be made in the table too.
const TCase kCases[] = {
#include "FormulaTable.inc"
};

// An accepted text gives "read", so that accepted and refused texts can share one table and one
// comparison.
std::string Refusal(const std::string &text)
{
    TFormulaRefusal refusal;
    if (TFormula::Read(text, refusal))
        return "read";
    return refusal.Text();
}

} // namespace

TEST(Formula, ValuesAndHolesAsWorkedOutside)
{
    TFormulaWork work;
    for (const TCase &c : kCases) {
        TFormulaRefusal refusal;
        const auto formula = TFormula::Read(c.Text, refusal);
        ASSERT_TRUE(formula) << c.Text << ": " << refusal.Text();
        ASSERT_FALSE(formula->ConstantOverflows()) << c.Text;
        const auto z = formula->Evaluate(c.X, c.Y, work);
        // The bits of a row marked as a hole are not looked at; the continue keeps it from the
        // check below, which demands a value.
        if (c.Hole) {
            EXPECT_FALSE(z) << c.Text << " at " << c.X << ", " << c.Y << " gives " << *z;
            continue;
        }
        ASSERT_TRUE(z) << c.Text << " at " << c.X << ", " << c.Y << " is a hole";
        // Bits are compared because == would take -0.0 for 0.0 and would accept no NaN, even the
        // expected one.
        EXPECT_EQ(std::bit_cast<uint64_t>(*z), c.Z) << c.Text << " at " << c.X << ", " << c.Y << ": " << *z;
    }
}

// The default formula is FunctionXY, sample for sample, in any spacing; it is
// recognised as the default only as its own program.
TEST(Formula, TheDefaultIsTheFunctionOfTheGrid)
{
    TFormulaRefusal refusal;
    // Spacing, 4.0 for 4, a unary plus and a power in parentheses must leave no trace in the
    // program that is read.
    for (const char *text : {"cos(4*x^2 + 2*y^2) * exp(-(x^2 + y^2))", "cos(4*x^2+2*y^2)*exp(-(x^2+y^2))",
                             "\tcos ( 4 * x ^ 2 + 2 * y ^ 2 ) * exp ( - ( x ^ 2 + y ^ 2 ) ) ",
                             "cos(4.0*x^2 + 2*y^+2) * +exp(+-(x^(2) + y^2))"}) {
        const auto formula = TFormula::Read(text, refusal);
        ASSERT_TRUE(formula) << refusal.Text();
        EXPECT_TRUE(formula->IsDefault()) << text;
    }
    // Equal in algebra, yet other programs: factors swapped, a 0 added, x*x for x^2, the minus
    // sign distributed. Their rounding may differ, so they must not pass for the default.
    for (const char *text : {"exp(-(x^2 + y^2)) * cos(4*x^2 + 2*y^2)", "cos(4*x^2 + 2*y^2) * exp(-(x^2 + y^2)) + 0",
                             "cos(4*x*x + 2*y^2) * exp(-(x^2 + y^2))", "cos(4*x^2 + 2*y^2) * exp(-x^2 - y^2)"}) {
        const auto formula = TFormula::Read(text, refusal);
        ASSERT_TRUE(formula) << refusal.Text();
        EXPECT_FALSE(formula->IsDefault()) << text;
    }
    const auto formula = TFormula::Read(kDefaultFormula, refusal);
    TFormulaWork work;
    int checked = 0;
    // From the middle of the surface to far outside it: at 1e150 the largest x is 5e151 in size
    // and 4*x^2 is 1e304, still within a double, so a value is due there and not a hole.
    for (const double scale : {0.045, 1.7, 1e5, 3e9, 1e150}) {
        for (int i = -50; i <= 50; i += 3) {
            for (int j = -50; j <= 50; j += 7) {
                const double x = i * scale, y = j * scale * 0.37;
                const auto z = formula->Evaluate(x, y, work);
                ASSERT_TRUE(z) << x << ", " << y;
                EXPECT_EQ(std::bit_cast<uint64_t>(*z), std::bit_cast<uint64_t>(FunctionXY(x, y))) << x << ", " << y;
                ++checked;
            }
        }
    }
    // Keeps the test from passing with nothing compared, should the loops ever be changed so that
    // they do not run.
    EXPECT_GT(checked, 0);
}

TEST(Formula, ConstantsBeyondTheRangeOverflow)
{
    TFormulaRefusal refusal;
    // The limit lies near 1.18973e4932. 12e4931 is 1.2e4932 and so beyond it, though its exponent
    // is the smaller one: the value counts, not the exponent as written.
    for (const char *text : {"1e4933", "x + 1.19e4932", "x*0 + 12e4931", "1" /* 4000 zeros and e933 */}) {
        std::string formula = text;
        // Builds the long text: 1 with 4000 zeros and e933 is 1e4933, the first case again, with
        // most of its size in the digits.
        if (formula == "1")
            formula += std::string(4000, '0') + "e933";
        const auto read = TFormula::Read(formula, refusal);
        ASSERT_TRUE(read) << refusal.Text();
        EXPECT_TRUE(read->ConstantOverflows()) << formula.substr(0, 40);
    }
    // The first is just within the limit. Too small a constant is no overflow, and a zero stays
    // zero under any exponent.
    for (const char *text : {"1.18973149535723176502e4932", "1e-99999", "0e99999", "x"}) {
        const auto read = TFormula::Read(text, refusal);
        ASSERT_TRUE(read) << refusal.Text();
        EXPECT_FALSE(read->ConstantOverflows()) << text;
    }
}

TEST(Formula, RefusedTextsSayWhatAndWhere)
{
    const std::string open257 = std::string(257, '(') + "x" + std::string(257, ')');
    const std::string open256 = std::string(256, '(') + "x" + std::string(256, ')');
    // The parenthesis of a call counts towards the same limit: the 257th one stands at 4 * 257 =
    // 1028.
    std::string calls257;
    for (int i = 0; i < 257; ++i)
        calls257 += "sin(";
    std::string longest = "x";
    // Grows by two characters from 1 to 4095, so the blank after it brings the text to exactly the
    // longest length allowed.
    while (longest.size() + 2 <= 4096)
        longest += "+x";
    longest += " "; // 4096 characters
    struct {
        // A string and not a pointer, so that a row can hold a zero byte by giving its length.
        std::string Text;
        // Positions count characters from 1, not bytes: 4095 blanks and a two-byte letter are 4097
        // bytes, yet the letter is character 4096 and is refused for itself, not for length. What
        // is missing at the end is reported one past the last character.
        std::string Expected;
    } const cases[] = {
        {"", "the formula is empty at character 1"},
        {" \t ", "the formula is empty at character 4"},
        {"2 x", "an operator is missing at character 3"},
        {"2e", "an operator is missing at character 2"},
        {"0x1", "an operator is missing at character 2"},
        {"1.2.3", "an operator is missing at character 4"},
        {"x^2^3", "a second \"^\" needs parentheses, as in (x^2)^3 at character 4"},
        {"X", "\"X\" is not a name a formula knows at character 1"},
        {"x + Sin(y)", "\"Sin\" is not a name a formula knows at character 5"},
        {"x2", "\"x2\" is not a name a formula knows at character 1"},
        {"sin x", "a \"(\" is missing after \"sin\" at character 5"},
        {"(x", "a \")\" is missing at character 3"},
        {"x)", "\")\" has no \"(\" before it at character 2"},
        {"x+", "an operand is missing at character 3"},
        {"*x", "an operand is missing at character 1"},
        {"--", "an operand is missing at character 3"},
        {"abs()", "an operand is missing at character 5"},
        {"x^2.5", "the power is not a whole number from -64 to 64 at character 3"},
        {"x^65", "the power is not a whole number from -64 to 64 at character 3"},
        {"x^ -65", "the power is not a whole number from -64 to 64 at character 4"},
        {"x^(-65)", "the power is not a whole number from -64 to 64 at character 4"},
        {"x^2e1", "the power is not a whole number from -64 to 64 at character 3"},
        {"x^y", "the power is not a whole number from -64 to 64 at character 3"},
        {"x^-y", "the power is not a whole number from -64 to 64 at character 4"},
        {"x^(2 3)", "an operator is missing at character 6"},
        {"x^(2", "a \")\" is missing at character 5"},
        {"x # y", "\"#\" is not part of a formula at character 3"},
        {".", "\".\" is not part of a formula at character 1"},
        {"x\xc2\xb7y", "a character that is not part of a formula at character 2"},
        {"\xc3\xa9\xc3\xa9x", "a character that is not part of a formula at character 1"},
        {std::string("x+\0", 3), "a character that is not part of a formula at character 3"},
        {"x,5", "\",\" is not part of a formula at character 2"},
        {open257, "more than 256 \"(\" are open at character 257"},
        {open256, "read"},
        {calls257 + "x", "more than 256 \"(\" are open at character 1028"},
        {longest, "read"},
        {longest + "+", "the formula is longer than 4096 characters at character 4097"},
        {longest.substr(0, 4095) + "+", "an operand is missing at character 4097"},
        {"x+#" + std::string(5000, ' '), "\"#\" is not part of a formula at character 3"},
        {"x+" + std::string(5000, '1'), "the formula is longer than 4096 characters at character 4097"},
        {std::string(4096, ' ') + "\xc3\xa9", "the formula is longer than 4096 characters at character 4097"},
        {std::string(4095, ' ') + "\xc3\xa9", "a character that is not part of a formula at character 4096"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Refusal(c.Text), c.Expected) << c.Text.substr(0, 60);
}

// Unary signs repeat without limit; none of them nests.
TEST(Formula, LongChainsReadWithoutNesting)
{
    TFormulaRefusal refusal;
    TFormulaWork work;
    // An even number of signs cancels out and an odd one negates. Both chains are far longer than
    // the 256 parentheses that may be open.
    const auto signs = TFormula::Read(std::string(4000, '-') + "x", refusal);
    ASSERT_TRUE(signs) << refusal.Text();
    EXPECT_EQ(signs->Evaluate(2.5, 0, work), 2.5);
    const auto odd = TFormula::Read(std::string(4001, '-') + "x", refusal);
    ASSERT_TRUE(odd) << refusal.Text();
    EXPECT_EQ(odd->Evaluate(2.5, 0, work), -2.5);
    std::string sum = "1";
    int ones = 1;
    // Stops at 4091 characters, below the limit of 4096, with 2046 ones; the sum is a small whole
    // number, so it can be compared exactly.
    for (; sum.size() < 4090; ++ones)
        sum += "+1";
    const auto read = TFormula::Read(sum, refusal);
    ASSERT_TRUE(read) << refusal.Text();
    EXPECT_EQ(read->Evaluate(0, 0, work), ones);
}
