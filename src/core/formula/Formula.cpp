/*
 * Turns the text of a formula in x and y into a postfix program and runs that program over a row
 * of samples in extended precision. TFormula::Read drives a recursive-descent reader that holds
 * one token at a time and appends instructions and constants to the formula as it goes; a refusal
 * anywhere is thrown and caught there. Numbers in the text stay placeholders until the whole text
 * has been accepted, then get their values. Evaluation walks the program with a stack of rows kept
 * in the caller's TFormulaWork, together with tables of results already worked out. Those tables
 * belong to one formula, known by its serial, and are emptied when another formula uses the same
 * work. The reader's counts of stack depth and calls size that memory, so they must agree with
 * what EvaluateRow does.
 */
#include "Formula.h"

#include "Decimal.h"
#include "ExtendedMath.h"
#include "ExtendedPowers.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <limits>

namespace {

enum class TKind { End, Number, Name, Plus, Minus, Times, Divide, Caret, Open, Close, Stray };

// Text is a view into the text being read, so it stays good after the token is replaced; Digits is
// a copy and does not.
struct TToken {
    TKind Kind = TKind::End;
    std::string_view Text;
    int Position = 0; // 1-based character
    // A number's digits (integer and fraction, as written) and the power of
    // ten they are scaled by; whether it is a whole number as written.
    std::string Digits;
    long Scale = 0;
    bool Whole = false;
};

// The functions the language names, each correctly rounded to the extended
// format (a function that cannot be is left out of the language).
struct TFunction {
    std::string_view Name;
    TFormula::TOp Op;
};
// The names are matched exactly, case included; ln and log are the same function. The array's size
// must follow the list, as a larger one would add entries with an empty name.
constexpr std::array<TFunction, 14> kFunctions{{
    {"abs", TFormula::TOp::Abs},
    {"sqrt", TFormula::TOp::Sqrt},
    {"exp", TFormula::TOp::Exp},
    {"sin", TFormula::TOp::Sin},
    {"cos", TFormula::TOp::Cos},
    {"ln", TFormula::TOp::Ln},
    {"log", TFormula::TOp::Ln},
    {"tan", TFormula::TOp::Tan},
    {"asin", TFormula::TOp::Asin},
    {"acos", TFormula::TOp::Acos},
    {"atan", TFormula::TOp::Atan},
    {"sinh", TFormula::TOp::Sinh},
    {"cosh", TFormula::TOp::Cosh},
    {"tanh", TFormula::TOp::Tanh},
}};

// Plain ASCII ranges do not depend on the locale and are well defined for bytes that are negative
// as char.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsNameRest(char c) { return IsNameStart(c) || IsDigit(c); }

// Whether a power is worked out as a call that keeps its results (x^0, x^1
// and x^2 are 1, the operand and a product).
bool PowerIsCall(int32_t n) { return n < 0 || n > 2; }

// Reading stops at the first refusal: it is thrown to the top with its place.
struct TRefused {
    TFormulaRefusal Refusal;
};

// It never returns, so callers need no return after it, and Primary can end in it. The position
// counts characters from 1, not bytes.
[[noreturn]] void Refuse(std::string reason, int position)
{
    throw TRefused{{std::move(reason), position}};
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

} // namespace

std::string TFormulaRefusal::Text() const { return Reason + " at character " + std::to_string(Position); }

// Recursive descent over the tokens, writing the program in postfix. Only
// parentheses nest, and at most kFormulaDeepest deep; unary signs are counted.
class TFormulaReader {
public:
    // The first token is read here, so the constructor itself can throw a refusal and has to stand
    // inside the try of TFormula::Read.
    TFormulaReader(std::string_view text, TFormula &formula) : FText(text), FFormula(formula) { Next(); }

    void Read()
    {
        if (FToken.Kind == TKind::End)
            Refuse("the formula is empty", FToken.Position);
        Expression();
        // Expression stops at the first token it cannot use, and that token decides the reason:
        // "x)" has a parenthesis too many, while "2x" lacks an operator at character 2.
        if (FToken.Kind == TKind::Close)
            Refuse(Quoted(")") + " has no " + Quoted("(") + " before it", FToken.Position);
        if (FToken.Kind != TKind::End)
            Refuse("an operator is missing", FToken.Position);
    }

private:
    // ---- Tokens.
    void Next()
    {
        // Only spaces and tabs separate tokens; a line feed is refused like any other foreign
        // character. Blanks count towards the length limit, also at the end of the text.
        while (FAt < FText.size() && (FText[FAt] == ' ' || FText[FAt] == '\t'))
            Advance(1);
        // A fresh token each time, or NumberToken would add its digits to those of an earlier
        // number.
        FToken = TToken{};
        FToken.Position = FCharacter;
        if (FAt == FText.size()) {
            FToken.Kind = TKind::End;
            return;
        }
        // Checked before the character is looked at, so that a foreign character beyond the limit
        // is refused for the length and not for what it is. The end of the text has returned
        // above, which lets a text of exactly kFormulaLongest characters pass.
        NotTooLong();
        const std::size_t start = FAt;
        const char c = FText[FAt];
        // A point begins a number only when a digit follows: ".5" is a number and a lone "." is
        // refused. "5." is also a number, though not a whole one.
        if (IsDigit(c) || (c == '.' && FAt + 1 < FText.size() && IsDigit(FText[FAt + 1]))) {
            NumberToken();
        } else if (IsNameStart(c)) {
            while (FAt < FText.size() && IsNameRest(FText[FAt]))
                Advance(1);
            FToken.Kind = TKind::Name;
        } else {
            constexpr std::string_view kSigns = "+-*/^()";
            constexpr std::array<TKind, 7> kKinds{TKind::Plus, TKind::Minus, TKind::Times, TKind::Divide,
                                                  TKind::Caret, TKind::Open, TKind::Close};
            // The place in kSigns is the index into kKinds, so the two lists must keep the same
            // order.
            const std::size_t sign = kSigns.find(c);
            if (sign == std::string_view::npos || c == '\0') {
                FToken.Kind = TKind::Stray;
                FToken.Text = FText.substr(FAt, 1);
                // Only printable ASCII is quoted in the reason. The token is a single byte, and
                // quoting one from a longer UTF-8 character would put broken text in the message.
                const unsigned char byte = static_cast<unsigned char>(c);
                Refuse(byte >= 0x21 && byte < 0x7f ? Quoted(FToken.Text) + " is not part of a formula"
                                                   : "a character that is not part of a formula",
                       FToken.Position);
            }
            Advance(1);
            FToken.Kind = kKinds[sign];
        }
        FToken.Text = FText.substr(start, FAt - start);
    }

    // Moves n bytes on, counting characters (a UTF-8 continuation byte is no
    // new character). Reading stops at the character after kFormulaLongest.
    void Advance(std::size_t n)
    {
        for (; n > 0; --n, ++FAt) {
            if ((static_cast<unsigned char>(FText[FAt]) & 0xc0) != 0x80) {
                NotTooLong();
                ++FCharacter;
            }
        }
    }
    void NotTooLong() const
    {
        if (FCharacter > kFormulaLongest)
            Refuse("the formula is longer than " + std::to_string(kFormulaLongest) + " characters",
                   kFormulaLongest + 1);
    }

    void NumberToken()
    {
        FToken.Kind = TKind::Number;
        std::size_t fraction = 0;
        bool point = false;
        // A second point ends the number, so "1.2.3" is read as 1.2 followed by .3 and then
        // refused for the missing operator at character 4.
        while (FAt < FText.size() && (IsDigit(FText[FAt]) || (FText[FAt] == '.' && !point))) {
            if (FText[FAt] == '.') {
                point = true;
            } else {
                FToken.Digits += FText[FAt];
                if (point)
                    ++fraction;
            }
            Advance(1);
        }
        long exponent = 0;
        bool exponentWritten = false;
        // An exponent only where digits follow its "e" (and sign).
        if (FAt < FText.size() && (FText[FAt] == 'e' || FText[FAt] == 'E')) {
            // Looks ahead without moving, because the "e" may turn out not to belong to the
            // number: in "2e" the number is 2 and "e" becomes a name of its own.
            std::size_t digits = FAt + 1;
            if (digits < FText.size() && (FText[digits] == '+' || FText[digits] == '-'))
                ++digits;
            if (digits < FText.size() && IsDigit(FText[digits])) {
                exponentWritten = true;
                const bool negative = FText[FAt + 1] == '-';
                Advance(digits - FAt);
                while (FAt < FText.size() && IsDigit(FText[FAt])) {
                    // Beyond a billion the value is decided whatever follows.
                    exponent = std::min(exponent * 10 + (FText[FAt] - '0'), 1'000'000'000L);
                    Advance(1);
                }
                if (negative)
                    exponent = -exponent;
            }
        }
        // The digits are kept without their point, so each fraction digit lowers the scale by one:
        // "12.5e-3" gives the digits 125 and the scale -3 - 1 = -4, which is 0.0125.
        FToken.Scale = exponent - static_cast<long>(std::min<std::size_t>(fraction, 1'000'000'000));
        // This is about the spelling, not the value: 2.0 and 2e0 are not whole here, and Exponent
        // refuses them as powers.
        FToken.Whole = !point && !exponentWritten;
    }

    // ---- The grammar.
    void Emit(TFormula::TOp op, int32_t argument = 0)
    {
        // The switch below follows what the instruction will do to the stack when it runs. For x +
        // y*2 the depth goes 1, 2, 3 with the operands, then 2 after Multiply and 1 after Add, so
        // FStackDepth becomes 3. EvaluateRow sizes its stack from that number and checks nothing
        // while running.
        FFormula.FProgram.push_back({op, argument});
        switch (op) {
        case TFormula::TOp::X:
        case TFormula::TOp::Y:
        case TFormula::TOp::Constant:
            FFormula.FStackDepth = std::max(FFormula.FStackDepth, ++FDepth);
            break;
        case TFormula::TOp::Add:
        case TFormula::TOp::Subtract:
        case TFormula::TOp::Multiply:
        case TFormula::TOp::Divide:
            --FDepth;
            break;
        // One operand is replaced by one result, so the depth stays. The operations counted in
        // FCalls must be exactly those EvaluateRow passes through its remembered helper, since
        // each takes the next table; one missing here would run past the last table.
        case TFormula::TOp::Sqrt:
        case TFormula::TOp::Exp:
        case TFormula::TOp::Ln:
        case TFormula::TOp::Sin:
        case TFormula::TOp::Cos:
        case TFormula::TOp::Tan:
        case TFormula::TOp::Asin:
        case TFormula::TOp::Acos:
        case TFormula::TOp::Atan:
        case TFormula::TOp::Sinh:
        case TFormula::TOp::Cosh:
        case TFormula::TOp::Tanh:
            ++FFormula.FCalls;
            break;
        case TFormula::TOp::Power:
            if (PowerIsCall(argument))
                ++FFormula.FCalls;
            break;
        // Negate and Abs change neither the depth nor the number of calls.
        default:
            break;
        }
    }

    // The instruction carries the constant's index. Equal constants are not merged, so "2+2" holds
    // two.
    void Constant(TExtended value)
    {
        FFormula.FConstants.push_back(value);
        Emit(TFormula::TOp::Constant, static_cast<int32_t>(FFormula.FConstants.size() - 1));
    }

    // The loop makes the operators group to the left: x-y-1 is written as X, Y, Subtract,
    // Constant, Subtract. Precedence comes from the chain Expression, Term, Unary, PowerOf, each
    // calling the tighter one.
    void Expression()
    {
        Term();
        while (FToken.Kind == TKind::Plus || FToken.Kind == TKind::Minus) {
            const TFormula::TOp op = FToken.Kind == TKind::Plus ? TFormula::TOp::Add : TFormula::TOp::Subtract;
            Next();
            Term();
            Emit(op);
        }
    }

    void Term()
    {
        Unary();
        while (FToken.Kind == TKind::Times || FToken.Kind == TKind::Divide) {
            const TFormula::TOp op = FToken.Kind == TKind::Times ? TFormula::TOp::Multiply : TFormula::TOp::Divide;
            Next();
            Unary();
            Emit(op);
        }
    }

    void Unary()
    {
        // Signs are folded in a loop, so a long run of them costs no recursion, and an even number
        // of minuses emits nothing. The negation is written after the power: -x^2 is X, Power 2,
        // Negate, which gives -9 at x = 3.
        bool negative = false;
        while (FToken.Kind == TKind::Plus || FToken.Kind == TKind::Minus) {
            negative ^= FToken.Kind == TKind::Minus;
            Next();
        }
        PowerOf();
        if (negative)
            Emit(TFormula::TOp::Negate);
    }

    void PowerOf()
    {
        Primary();
        if (FToken.Kind != TKind::Caret)
            return;
        Next();
        // Exponent reads the power as a plain integer and emits nothing, so the base is still the
        // operand on top when Power runs.
        Emit(TFormula::TOp::Power, Exponent());
        if (FToken.Kind == TKind::Caret)
            Refuse("a second " + Quoted("^") + " needs parentheses, as in (x^2)^3", FToken.Position);
    }

    // Accepts a whole number with at most one sign, optionally in parentheses: x^3, x^-2, x^(-2).
    // The power is part of the instruction and cannot be an expression.
    int32_t Exponent()
    {
        const bool parenthesised = FToken.Kind == TKind::Open;
        if (parenthesised)
            Open();
        // A power out of range is refused at its sign, where it has one.
        const char *const kNotWhole = "the power is not a whole number from -64 to 64";
        const int at = FToken.Position;
        bool negative = false;
        if (FToken.Kind == TKind::Plus || FToken.Kind == TKind::Minus) {
            negative = FToken.Kind == TKind::Minus;
            Next();
        }
        if (FToken.Kind != TKind::Number)
            Refuse(kNotWhole, FToken.Position);
        if (!FToken.Whole)
            Refuse(kNotWhole, at);
        // The range is checked after each digit, so the value never exceeds 649 and cannot
        // overflow however many digits there are. Leading zeros are allowed: x^007 is x^7.
        int value = 0;
        for (const char c : FToken.Digits) {
            value = value * 10 + (c - '0');
            if (value > 64)
                Refuse(kNotWhole, at);
        }
        Next();
        if (parenthesised)
            Close();
        return negative ? -value : value;
    }

    // Expects the current token to be "(". Only parentheses lead the grammar back into Expression,
    // so this limit also bounds the depth of the recursion.
    void Open()
    {
        if (++FOpen > kFormulaDeepest)
            Refuse("more than " + std::to_string(kFormulaDeepest) + " " + Quoted("(") + " are open", FToken.Position);
        Next();
    }

    void Close()
    {
        if (FToken.Kind == TKind::End)
            Refuse("a " + Quoted(")") + " is missing", FToken.Position);
        if (FToken.Kind != TKind::Close)
            Refuse("an operator is missing", FToken.Position);
        --FOpen;
        Next();
    }

    void Primary()
    {
        switch (FToken.Kind) {
        case TKind::Number:
            // Its value once the whole text is read.
            FNumbers.push_back({static_cast<int32_t>(FFormula.FConstants.size()), FToken.Digits, FToken.Scale});
            // Holds the place in FConstants whose index was just noted in FNumbers; the note must
            // come first, while the size still equals that index. ConvertNumbers puts the value
            // in.
            Constant(TExtended(0.0));
            Next();
            return;
        case TKind::Open:
            Open();
            Expression();
            Close();
            return;
        case TKind::Name:
            Name();
            return;
        case TKind::End:
        case TKind::Close:
        case TKind::Plus:
        case TKind::Minus:
        case TKind::Times:
        case TKind::Divide:
        case TKind::Caret:
        case TKind::Stray:
            break;
        }
        // At the end of the text the position is one past the last character: "x+" is refused at
        // character 3.
        Refuse("an operand is missing", FToken.Position);
    }

    void Name()
    {
        // A view into the formula's text, not into the token, so it can still be quoted and looked
        // up after Next has replaced FToken.
        const std::string_view name = FToken.Text;
        const int at = FToken.Position;
        if (name == "x" || name == "y") {
            Emit(name == "x" ? TFormula::TOp::X : TFormula::TOp::Y);
            Next();
            return;
        }
        // The exponent field 0x4000 is one above the bias 0x3fff, so the significand, which lies
        // between 1 and 2, is doubled: for pi about 1.5708 * 2. These values are final and are not
        // listed in FNumbers.
        if (name == "pi" || name == "e") {
            // Each rounded to the 64-bit significand.
            Constant(ExtendedFromBits(name == "pi" ? TExtendedBits{0x4000, 0xc90fdaa22168c235ull}
                                                   : TExtendedBits{0x4000, 0xadf85458a2bb4a9bull}));
            Next();
            return;
        }
        const auto function = std::find_if(kFunctions.begin(), kFunctions.end(),
                                           [&](const TFunction &f) { return f.Name == name; });
        if (function == kFunctions.end())
            Refuse(Quoted(name) + " is not a name a formula knows", at);
        Next();
        if (FToken.Kind != TKind::Open)
            Refuse("a " + Quoted("(") + " is missing after " + Quoted(name), FToken.Position);
        Open();
        Expression();
        Close();
        // Written after the argument's instructions, so the argument is on top of the stack when
        // the function runs.
        Emit(function->Op);
    }

public:
    // The numbers' values, left to right, once the whole text has been read.
    void ConvertNumbers()
    {
        for (const TNumber &number : FNumbers) {
            TExtended &value = FFormula.FConstants[static_cast<std::size_t>(number.Constant)];
            value = NearestExtended(number.Digits, number.Scale);
            // A number too large for the format is not a refusal: the flag is set, the numbers
            // after it keep their placeholder 0, and TFormula::Read still returns the formula.
            if (IsInfinite(value)) {
                FFormula.FConstantOverflows = true;
                return;
            }
        }
    }

private:
    std::string_view FText;
    TFormula &FFormula;
    // A byte offset, while FCharacter counts characters for the refusals; Advance moves both.
    std::size_t FAt = 0;
    int FCharacter = 1; // the character at FAt, 1-based
    TToken FToken;
    int FOpen = 0;
    // How many operands are on the stack at this point of the program; it is 1 once a complete
    // expression has been written.
    std::size_t FDepth = 0;
    struct TNumber {
        int32_t Constant;
        std::string Digits;
        long Scale;
    };
    std::vector<TNumber> FNumbers;
};

// refusal is written only when the text is refused. The half-written formula is local and is
// dropped then.
std::optional<TFormula> TFormula::Read(std::string_view text, TFormulaRefusal &refusal)
{
    // Atomic, so formulas read on several threads at once get different serials. The first is 1;
    // EvaluateRow compares the serial to tell whether the work's tables hold this formula's
    // results.
    static std::atomic<uint64_t> serials{0};
    TFormula formula;
    formula.FSerial = ++serials;
    try {
        TFormulaReader reader(text, formula);
        reader.Read();
        reader.ConvertNumbers();
    } catch (const TRefused &refused) {
        refusal = refused.Refusal;
        return std::nullopt;
    }
    return formula;
}

// Compares what was read, not the text, so spacing and needless parentheses make no difference.
// The program holds only the constants' indexes, so their values are compared as well, by their
// bits.
bool TFormula::IsDefault() const
{
    static const TFormula kDefault = [] {
        TFormulaRefusal unused;
        return *Read(kDefaultFormula, unused);
    }();
    return FProgram == kDefault.FProgram &&
           std::equal(FConstants.begin(), FConstants.end(), kDefault.FConstants.begin(), kDefault.FConstants.end(),
                      [](TExtended a, TExtended b) { return BitsOf(a) == BitsOf(b); });
}

std::string TFormula::Key() const
{
    std::string key;
    // Each field is put in on its own because whole structs may have padding bytes, whose content
    // could make equal formulas differ. The key is raw bytes in the machine's order and may
    // contain zeros, so it is not text.
    const auto put = [&key](const auto &value) {
        key.append(reinterpret_cast<const char *>(&value), sizeof value);
    };
    // The length goes first so that instructions and constants cannot be confused: it fixes where
    // the one list ends and the other begins.
    put(FProgram.size());
    for (const TInstruction &instruction : FProgram) {
        put(instruction.Op);
        put(instruction.Argument);
    }
    for (const TExtended constant : FConstants) {
        const TExtendedBits bits = BitsOf(constant);
        put(bits.SignExponent);
        put(bits.Significand);
    }
    return key;
}

namespace {

bool Finite(TExtended v) { return !IsInfinite(v) && !IsNotANumber(v); }

// sin, cos and tan of an argument of magnitude 2^63 or more are +0.
bool Huge(TExtended v) { return Abs(v) >= TExtended(0x1p63); }

// A correctly rounded function of the number system on the extended type.
template <TExtendedBits (*Function)(TExtendedBits)>
TExtended Rounded(TExtended a)
{
    return ExtendedFromBits(Function(BitsOf(a)));
}

} // namespace

namespace {

// A call's result for its argument, from what the call remembers or computed
// (and then remembered).
template <class Function>
TExtended Remembered(TFormulaWork::TRemembered *call, int slotBits, TExtended argument, Function &&function)
{
    // Arguments are compared by their bits, so +0 and -0 are remembered separately. The index is
    // taken from the top bits of the product, since its low bits depend only on the argument's low
    // bits, which are often all zero. Clearing the last bit gives the even place of a pair: with
    // 10 bits it is at most 1022, and its partner at most 1023.
    const TExtendedBits bits = BitsOf(argument);
    const uint64_t hash = (bits.Significand ^ (uint64_t{bits.SignExponent} << 48)) * 0x9e3779b97f4a7c15ull;
    // Two places an argument may be kept in.
    TFormulaWork::TRemembered *const pair = call + (hash >> (64 - slotBits) & ~uint64_t{1});
    for (TFormulaWork::TRemembered *slot : {pair, pair + 1})
        if (slot->Valid && slot->Argument == bits)
            return ExtendedFromBits(slot->Result);
    // The newer result first; the older of two gives its place up.
    if (pair[0].Valid)
        pair[1] = pair[0];
    // The function runs only on a miss. A hit does not reorder the pair, so the result that gives
    // way is the one stored earlier, not the one used longest ago.
    pair[0] = {bits, BitsOf(function(argument)), true};
    return ExtendedFromBits(pair[0].Result);
}

} // namespace

// A row of one sample; NaN is the row's mark for no value and becomes nothing here.
std::optional<double> TFormula::Evaluate(double x, double y, TFormulaWork &work) const
{
    double z = 0;
    EvaluateRow(x, &y, 1, &z, work);
    if (std::isnan(z))
        return std::nullopt;
    return z;
}

// Fills z with n values, NaN where the formula has none. The work is written to throughout, so two
// threads must not share one at the same time.
void TFormula::EvaluateRow(double x, const double *ys, int n, double *z, TFormulaWork &work) const
{
    // With the same formula the tables are kept from row to row, so sin(y) worked out for the
    // first x is found again for the next.
    if (work.FSerial != FSerial) {
        // 1024 results a call (a grid's side is about 100 arguments, which
        // then rarely meet three in a pair of places), fewer where the calls
        // are so many that they would take more than about 8 MB.
        work.FSerial = FSerial;
        work.FSlotBits = 10;
        // The size stops at 64 places a call, even if a very long formula then takes more than the
        // limit.
        while (work.FSlotBits > 6 && (FCalls << work.FSlotBits) * sizeof(TFormulaWork::TRemembered) > (8u << 20))
            --work.FSlotBits;
        // Every table must be emptied, because a table belongs to the call at its place in the
        // program and would otherwise give back another function's results.
        work.FRemembered.assign(FCalls << work.FSlotBits, {});
    }
    const auto lanes = static_cast<std::size_t>(n);
    // The stack of operands, each level a row of n; a sample whose operation
    // had no finite value is a hole, and nothing more is worked out for it.
    work.FStack.resize(std::max(FStackDepth * lanes, work.FStack.size()));
    // A hole belongs to the sample, not to a level of the stack, so it outlasts the operation that
    // made it: (1/x)^0 has no value at x = 0, although a power of 0 gives 1 otherwise.
    work.FHole.assign(lanes, 0);
    uint8_t *const hole = work.FHole.data();
    // Starts one row below the stack; each operand moves it up before writing.
    TExtended *top = work.FStack.data() - lanes; // the row of operands on top
    TFormulaWork::TRemembered *call = work.FRemembered.data();
    const std::size_t slots = std::size_t{1} << work.FSlotBits;
    // Each lane not yet a hole: its operand on top set to what f gives it.
    const auto each = [&](auto &&f) {
        for (std::size_t j = 0; j < lanes; ++j) {
            if (hole[j])
                continue;
            const TExtended result = f(j);
            if (!Finite(result))
                hole[j] = 1;
            top[j] = result;
        }
    };
    // A call's results, remembered in its own table.
    const auto remembered = [&](auto &&function) {
        TFormulaWork::TRemembered *const table = call;
        // Moves on once for each call instruction, whatever the lanes hold, so a call finds the
        // same table in every row.
        call += slots;
        each([&](std::size_t j) { return Remembered(table, work.FSlotBits, top[j], function); });
    };
    const auto binary = [&](auto &&op) {
        // The right operand was pushed last and is on top. The pointer must go down before the
        // loop runs, as the result replaces the left operand.
        const TExtended *const right = top;
        top -= lanes;
        each([&](std::size_t j) { return op(top[j], right[j]); });
    };
    for (const TInstruction &instruction : FProgram) {
        switch (instruction.Op) {
        case TOp::X:
            top += lanes;
            // The whole row has the same x, so a call on x alone is worked out for its first lane
            // and remembered for the others.
            std::fill(top, top + lanes, TExtended(x));
            break;
        case TOp::Y:
            top += lanes;
            for (std::size_t j = 0; j < lanes; ++j)
                top[j] = TExtended(ys[j]);
            break;
        case TOp::Constant:
            top += lanes;
            std::fill(top, top + lanes, FConstants[static_cast<std::size_t>(instruction.Argument)]);
            break;
        case TOp::Add:
            binary([](TExtended a, TExtended b) { return a + b; });
            break;
        case TOp::Subtract:
            binary([](TExtended a, TExtended b) { return a - b; });
            break;
        case TOp::Multiply:
            binary([](TExtended a, TExtended b) { return a * b; });
            break;
        case TOp::Divide:
            binary([](TExtended a, TExtended b) { return a / b; }); // by zero: infinite or NaN, a hole
            break;
        case TOp::Negate:
            each([&](std::size_t j) { return -top[j]; });
            break;
        case TOp::Power: {
            // x^2 is x*x and x^-1 is 1/x, each one rounding; the rest are
            // worked out exactly, once for each argument.
            const int32_t power = instruction.Argument;
            // The same test as in Emit, which keeps the tables in step with FCalls. x^-1 has a
            // table too, though it is only a division; a zero operand goes to Power instead of
            // being divided by.
            if (!PowerIsCall(power))
                each([&](std::size_t j) {
                    return power == 2 ? top[j] * top[j] : power == 1 ? top[j] : TExtended(1.0);
                });
            else
                remembered([power](TExtended a) {
                    return power == -1 && a != TExtended(0.0) ? TExtended(1.0) / a : Power(a, power);
                });
            break;
        }
        case TOp::Abs:
            each([&](std::size_t j) { return Abs(top[j]); });
            break;
        case TOp::Sqrt:
            remembered(Sqrt);
            break;
        case TOp::Exp:
            remembered(Exp);
            break;
        case TOp::Ln:
            remembered(Rounded<LnCorrectlyRounded>);
            break;
        case TOp::Sin:
            remembered([](TExtended a) { return Huge(a) ? TExtended(0.0) : Rounded<SinCorrectlyRounded>(a); });
            break;
        case TOp::Cos:
            // The test comes before the call, so cos(1e20) is 0, as 1e20 lies above 2^63, about
            // 9.22e18.
            remembered([](TExtended a) { return Huge(a) ? TExtended(0.0) : Cos(a); });
            break;
        case TOp::Tan:
            remembered([](TExtended a) { return Huge(a) ? TExtended(0.0) : Rounded<TanCorrectlyRounded>(a); });
            break;
        case TOp::Asin:
            remembered(Rounded<AsinCorrectlyRounded>);
            break;
        case TOp::Acos:
            remembered(Rounded<AcosCorrectlyRounded>);
            break;
        case TOp::Atan:
            remembered(Rounded<AtanCorrectlyRounded>);
            break;
        case TOp::Sinh:
            remembered(Rounded<SinhCorrectlyRounded>);
            break;
        case TOp::Cosh:
            remembered(Rounded<CoshCorrectlyRounded>);
            break;
        case TOp::Tanh:
            remembered(Rounded<TanhCorrectlyRounded>);
            break;
        }
    }
    // One row is left, and top points to it. A lane whose result StoreOverflows reports as
    // overflowing gets the same NaN as a hole, so callers have a single mark to test.
    for (std::size_t j = 0; j < lanes; ++j)
        if (hole[j] || StoreOverflows(top[j], z[j]))
            z[j] = std::numeric_limits<double>::quiet_NaN();
}
