#pragma once
// Reading the entry block back out of a picture file graph3d wrote: a PNG's
// iTXt chunk "graph3d", an SVG's <metadata id="graph3d-entries">, a PPM's
// header comments. Any bytes may come in: nothing in them is run, taken for a
// path or allowed to read outside them, and a file that is not such a picture
// gets a one-line reason.
#include "EntryBlock.h"

#include <optional>
#include <string>
#include <string_view>

// The fourteen texts a picture file carries, or nothing with the reason:
//   "it is not a PNG, SVG or PPM picture"
//   "it holds no graph3d entries"
//   "its PNG chunks are damaged"
//   and ParseEntryBlock's reasons.
std::optional<TEntryTexts> EntriesOfPicture(std::string_view bytes, std::string &error);

// The same for a file, read whole (at most kPictureFileLimit bytes); error
// then begins with the file's name: "mesh.bmp: it is not a PNG, SVG or PPM picture".
inline constexpr std::size_t kPictureFileLimit = std::size_t{64} << 20;
std::optional<TEntryTexts> EntriesOfPictureFile(const std::string &path, std::string &error);

// A PNG with the entry block put in as an iTXt chunk "graph3d" right after its
// header chunk, as graph3d writes it (for a PNG a browser made of the page's
// canvas); nothing when png is not a PNG that begins with its header chunk.
std::optional<std::string> PngWithEntries(std::string_view png, const std::string &block);
