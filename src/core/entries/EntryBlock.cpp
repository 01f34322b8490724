#include "EntryBlock.h"

#include "Identity.h"

#include <array>
#include <cctype>
#include <cstdio>

namespace {

constexpr std::string_view kFirstLine = "graph3d-entries ";

// The length of the UTF-8 sequence that starts text[at], or 0 when it is not one
// (overlong forms, surrogates and code points past U+10FFFF are not).
std::size_t Utf8Length(std::string_view text, std::size_t at)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[at + k]); };
    const unsigned char lead = byte(0);
    std::size_t n = 0;
    unsigned min = 0;
    if (lead < 0x80)
        return 1;
    if ((lead & 0xe0) == 0xc0) {
        n = 2;
        min = 0x80;
    } else if ((lead & 0xf0) == 0xe0) {
        n = 3;
        min = 0x800;
    } else if ((lead & 0xf8) == 0xf0) {
        n = 4;
        min = 0x10000;
    } else {
        return 0;
    }
    if (at + n > text.size())
        return 0;
    unsigned code = lead & (0x7f >> n);
    for (std::size_t k = 1; k < n; ++k) {
        if ((byte(k) & 0xc0) != 0x80)
            return 0;
        code = code << 6 | (byte(k) & 0x3f);
    }
    if (code < min || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
        return 0;
    return n;
}

// U+FFFE and U+FFFF are UTF-8 but no characters XML allows: an SVG holding
// either is refused whole by XML readers. (XML's other refusals are control
// characters and surrogates, escaped as such.)
bool RefusedByXml(std::string_view text, std::size_t at, std::size_t n)
{
    return n == 3 && text.substr(at, 2) == "\xef\xbf" && static_cast<unsigned char>(text[at + 2]) >= 0xbe;
}

std::string Escaped(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const auto c = static_cast<unsigned char>(text[at]);
        const std::size_t n = Utf8Length(text, at);
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (n == 0 || c < 0x20 || c == 0x7f || RefusedByXml(text, at, n)) {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
            at += 1;
            continue;
        } else {
            out.append(text.substr(at, n));
            at += n;
            continue;
        }
        at += 1;
    }
    return out;
}

std::optional<std::string> Unescaped(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] != '\\') {
            out += text[at];
            continue;
        }
        if (++at == text.size())
            return std::nullopt;
        switch (text[at]) {
        case '\\':
            out += '\\';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 'x': {
            if (at + 2 >= text.size())
                return std::nullopt;
            const int high = HexDigitValue(text[at + 1]);
            const int low = HexDigitValue(text[at + 2]);
            if (high < 0 || low < 0)
                return std::nullopt;
            out += static_cast<char>(high * 16 + low);
            at += 2;
            break;
        }
        default:
            return std::nullopt;
        }
    }
    return out;
}

} // namespace

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string EntryBlockName(int field)
{
    std::string name = kEntryNames[static_cast<std::size_t>(field)] + 4; // past "Edit"
    for (char &c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

int EntryFieldNamed(std::string_view name)
{
    for (int field = 0; field < kEntryCount; ++field)
        if (EntryBlockName(field) == name)
            return field;
    return -1;
}

std::string EntryBlock(const TEntryTexts &texts)
{
    const bool formula = texts.Formula != kDefaultFormula;
    std::string block = std::string(kFirstLine) + std::to_string(formula ? kEntryBlockVersion : 1) + "\n";
    block += "program = graph3d " + std::string(kVersion) + "\n";
    for (int i = 0; i < kEntryCount; ++i)
        block += EntryBlockName(i) + " = " + Escaped(texts[static_cast<std::size_t>(i)]) + "\n";
    if (formula)
        block += std::string(kFormulaBlockName) + " = " + Escaped(texts.Formula) + "\n";
    return block;
}

std::optional<TEntryTexts> ParseEntryBlock(std::string_view block, std::string &error)
{
    if (block.size() > kEntryBlockLimit) {
        error = "its graph3d entries are larger than 1 MiB";
        return std::nullopt;
    }
    const auto damaged = [&](const std::string &what) {
        error = "its graph3d entries are damaged: " + what;
        return std::nullopt;
    };
    std::size_t lineNumber = 0;
    std::size_t at = 0;
    const auto nextLine = [&](std::string_view &line) {
        if (at >= block.size())
            return false;
        const std::size_t end = block.find('\n', at);
        if (end == std::string_view::npos)
            return false; // every line ends with a line feed
        line = block.substr(at, end - at);
        at = end + 1;
        ++lineNumber;
        return true;
    };
    std::string_view line;
    if (!nextLine(line) || line.substr(0, kFirstLine.size()) != kFirstLine)
        return damaged("the first line is not \"graph3d-entries 1\"");
    const std::string_view version = line.substr(kFirstLine.size());
    if (version.empty() || version.size() > 9 ||
        version.find_first_not_of("0123456789") != std::string_view::npos)
        return damaged("the first line is not \"graph3d-entries 1\"");
    // Versions count from 1, written without leading zeros.
    if (version[0] == '0')
        return damaged("\"" + std::string(version) + "\" is not a version (they are 1, 2, 3, ...)");
    if (std::stoi(std::string(version)) > kEntryBlockVersion) {
        error = "it holds graph3d entries of a newer format (version " + std::string(version) +
                "); this graph3d reads versions up to " + std::to_string(kEntryBlockVersion);
        return std::nullopt;
    }
    const bool hasFormula = version != "1";
    TEntryTexts texts;
    std::array<bool, kEntryCount> seen{};
    bool program = false;
    bool formulaSeen = false;
    while (nextLine(line)) {
        const std::size_t equals = line.find(" = ");
        if (equals == std::string_view::npos)
            return damaged("line " + std::to_string(lineNumber) + " is not \"name = text\"");
        const std::string_view name = line.substr(0, equals);
        const auto text = Unescaped(line.substr(equals + 3));
        if (!text)
            return damaged("line " + std::to_string(lineNumber) + " has a \\ that stands for nothing");
        if (name == "program") {
            if (program)
                return damaged("program is given twice");
            program = true;
            continue;
        }
        if (hasFormula && name == kFormulaBlockName) {
            if (formulaSeen)
                return damaged(std::string(kFormulaBlockName) + " is given twice");
            formulaSeen = true;
            texts.Formula = *text;
            continue;
        }
        const int field = EntryFieldNamed(name);
        if (field < 0)
            return damaged("line " + std::to_string(lineNumber) + " names no field (" +
                           Escaped(name.substr(0, 40)) + ")");
        if (seen[static_cast<std::size_t>(field)])
            return damaged(EntryBlockName(field) + " is given twice");
        seen[static_cast<std::size_t>(field)] = true;
        texts[static_cast<std::size_t>(field)] = *text;
    }
    if (at != block.size())
        return damaged("its last line does not end");
    for (int i = 0; i < kEntryCount; ++i)
        if (!seen[static_cast<std::size_t>(i)])
            return damaged(EntryBlockName(i) + " is missing");
    if (hasFormula && !formulaSeen)
        return damaged(std::string(kFormulaBlockName) + " is missing");
    return texts;
}
