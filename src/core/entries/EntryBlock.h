#pragma once
// The entry block: the entry texts a picture was drawn from, as a
// picture file carries them (a PNG's iTXt chunk "graph3d", an SVG's metadata,
// a PPM's header comments), so that the picture can be made again, byte for
// byte. Lines of UTF-8 text, which a person can read and a script can parse:
//
//   graph3d-entries 1
//   program = graph3d 1.0
//   i1 = -0.6
//   i2 = -0.6
//   ...
//   boundy2 = 2.5
//
// The first line names the format and its version. Then "name = text" lines:
// program (what wrote it), and the fourteen fields in reading order, named as
// the panel's fields without "Edit", in lower case (i1, i2, j1, j2, k1, k2, x1,
// x2, y1, y2, boundx1, boundx2, boundy1, boundy2), then in version 2 the
// formula:
//
//   function = sqrt(1 - x^2 - y^2)
//
// A picture of the default formula is written as version 1, which has no
// function line, so that the programs that read only version 1 still open it;
// version 1 is read as the default formula. A text is
// everything after "name = " up to the line's end, spaces included, with a
// backslash, a line feed, a carriage return and a tab written \\, \n, \r and
// \t, and any other control character, a byte that is not UTF-8, and the
// bytes of U+FFFE and U+FFFF (which XML, so an SVG, cannot hold) as \xHH (two
// hex digits). Lines end with a line feed.
#include "Start.h"

#include <optional>
#include <string>
#include <string_view>

// The newest version, which this program reads with every one before it.
inline constexpr int kEntryBlockVersion = 2;
inline constexpr const char *kFormulaBlockName = "function";
// A block larger than this is not read.
inline constexpr std::size_t kEntryBlockLimit = 1 << 20;

// The block for these texts, written by this version of the program.
std::string EntryBlock(const TEntryTexts &texts);

// The texts of a block, or nothing with a one-line reason in error:
//   "it holds graph3d entries of a newer format (version 3); this graph3d reads versions up to 2"
//   "its graph3d entries are damaged: line 5 is not \"name = text\""
//   "its graph3d entries are damaged: \"01\" is not a version (they are 1, 2, 3, ...)"
std::optional<TEntryTexts> ParseEntryBlock(std::string_view block, std::string &error);

// A field's name in the block: "i1" for EditI1, "boundx1" for EditBoundX1.
std::string EntryBlockName(int field);
// The field (0 ... 13) a block name stands for, or -1.
int EntryFieldNamed(std::string_view name);

// The value of a hexadecimal digit (either case), or -1 for any other character.
int HexDigitValue(char c);
