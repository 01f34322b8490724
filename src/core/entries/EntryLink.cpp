#include "EntryLink.h"

#include "EntryBlock.h"

#include <array>

namespace {

bool Unreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

std::string Encoded(std::string_view text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (Unreserved(c)) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::optional<std::string> Decoded(std::string_view text, std::string &error)
{
    std::string out;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] != '%') {
            out += text[at];
            continue;
        }
        const int high = at + 1 < text.size() ? HexDigitValue(text[at + 1]) : -1;
        const int low = at + 2 < text.size() ? HexDigitValue(text[at + 2]) : -1;
        if (high < 0 || low < 0) {
            error = std::string(text.substr(at, 3)) + " is not a byte";
            return std::nullopt;
        }
        out += static_cast<char>(high * 16 + low);
        at += 2;
    }
    return out;
}

} // namespace

std::string EntryLinkFragment(const TEntryTexts &texts)
{
    std::string fragment;
    for (int i = 0; i < kEntryCount; ++i)
        fragment += (i ? "&" : "") + EntryBlockName(i) + "=" + Encoded(texts[static_cast<std::size_t>(i)]);
    if (texts.Formula != kDefaultFormula)
        fragment += "&" + std::string(kFormulaLinkName) + "=" + Encoded(texts.Formula);
    return fragment;
}

std::optional<TEntryTexts> ParseEntryLinkFragment(std::string_view fragment, std::string &error)
{
    if (!fragment.empty() && fragment.front() == '#')
        fragment.remove_prefix(1);
    if (fragment.size() > kEntryBlockLimit) {
        error = "it is longer than 1 MiB";
        return std::nullopt;
    }
    TEntryTexts texts;
    std::array<bool, kEntryCount> seen{};
    bool formulaSeen = false;
    while (!fragment.empty()) {
        const std::size_t end = fragment.find('&');
        const std::string_view part = fragment.substr(0, end);
        fragment = end == std::string_view::npos ? std::string_view() : fragment.substr(end + 1);
        const std::size_t equals = part.find('=');
        const auto name = Decoded(part.substr(0, equals), error);
        if (!name)
            return std::nullopt;
        const bool formula = *name == kFormulaLinkName;
        const int field = EntryFieldNamed(*name);
        if ((field < 0 && !formula) || equals == std::string_view::npos) {
            error = "\"" + name->substr(0, 40) + "\" names no field";
            return std::nullopt;
        }
        bool *const given = formula ? &formulaSeen : &seen[static_cast<std::size_t>(field)];
        if (*given) {
            error = *name + " is given twice";
            return std::nullopt;
        }
        const auto text = Decoded(part.substr(equals + 1), error);
        if (!text)
            return std::nullopt;
        *given = true;
        (formula ? texts.Formula : texts[static_cast<std::size_t>(field)]) = *text;
    }
    for (int i = 0; i < kEntryCount; ++i)
        if (!seen[static_cast<std::size_t>(i)]) {
            error = EntryBlockName(i) + " is missing";
            return std::nullopt;
        }
    return texts;
}
