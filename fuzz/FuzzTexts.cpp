// Any bytes as a field's text, for what the windows and the page do with one
// besides reading it: what a paste keeps is the text up to its first line
// break; the hint's "read as" text reads back to what Start stores; the
// shortest text of the stored value reads back to it; the tooltip's text is
// the whole text or its start, never a character cut in two.
#include "Entry.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// What Start stores from a text, or nothing where it overflows.
bool Stored(std::string_view text, double &value)
{
    try {
        value = ReadEntry(text);
        return true;
    } catch (const EMathError &) {
        return false;
    }
}

bool SameDouble(double a, double b)
{
    return a == b && std::signbit(a) == std::signbit(b);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);

    const std::string_view kept = PastedEntryText(text);
    if (kept != text.substr(0, kept.size()) || kept.find_first_of("\r\n") != std::string_view::npos ||
        (kept.size() < text.size() && text[kept.size()] != '\r' && text[kept.size()] != '\n'))
        std::abort();

    double stored = 0;
    const bool storable = Stored(text, stored);
    if (const auto hint = EntryHint(text)) {
        constexpr std::string_view kReadAs = "read as ";
        if (hint->substr(0, kReadAs.size()) != kReadAs)
            std::abort();
        const std::string_view shown = std::string_view(*hint).substr(kReadAs.size());
        double again = 0;
        if (shown.substr(0, 2) == "a ") { // "a number too large: ..."
            if (storable)
                std::abort();
        } else if (!storable || !Stored(shown, again) || !SameDouble(again, stored)) {
            std::abort();
        }
    }
    if (storable) {
        double again = 0;
        if (!Stored(ShortestEntryText(stored), again) || !SameDouble(again, stored))
            std::abort();
    }

    const std::string tooltip = ShownEntryText(text);
    if (tooltip != text) {
        const std::size_t cut = tooltip.rfind("… (");
        if (cut == std::string::npos || text.substr(0, cut) != std::string_view(tooltip).substr(0, cut))
            std::abort();
        // Never in the middle of a UTF-8 sequence: the next byte starts a character.
        if (cut < text.size() && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
            std::abort();
    }
    return 0;
}
