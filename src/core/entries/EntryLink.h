#pragma once
// The page's address as the picture: the fourteen entry texts in its fragment,
// named as in the entry block, each percent-encoded as UTF-8 bytes (all but
// letters, digits and - . _ ~), then the formula as "f" unless it is the
// default text (a link without "f" is the default formula):
//   #i1=-0.6&i2=-0.6&j1=1&j2=0&k1=0&k2=1&x1=-4.5&x2=4.5&y1=-2&y2=2&boundx1=-2.5&...
//   ...&boundy2=2.5&f=x%2Ay
//   a text "1 & 2" is written 1%20%26%202
#include "Start.h"

#include <optional>
#include <string>
#include <string_view>

inline constexpr const char *kFormulaLinkName = "f";

// The fragment for these texts, without its "#".
std::string EntryLinkFragment(const TEntryTexts &texts);

// The texts of a fragment (with or without its "#"), or nothing with a
// one-line reason: "boundy2 is missing", "x1 is given twice",
// "\"q1\" names no field", "%G0 is not a byte".
std::optional<TEntryTexts> ParseEntryLinkFragment(std::string_view fragment, std::string &error);
