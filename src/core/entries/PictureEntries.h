#pragma once
// The entry block inside picture files: a PNG's iTXt chunk "graph3d", an SVG's
// <metadata id="graph3d-entries">, a PPM's header comments. How each format
// carries it is written here once, for the writers (PngEntriesChunk,
// SvgEntriesElement, PpmEntriesComments) and for reading it back out. Any bytes
// may come in: nothing in them is run, taken for a path or allowed to read
// outside them, and a file that is not such a picture gets a one-line reason.
#include "EntryBlock.h"

#include <optional>
#include <string>
#include <string_view>

// The fourteen texts a picture file carries, or nothing with the reason:
//   "it is not a PNG, GIF, SVG or PPM picture"
//   "it holds no graph3d entries"
//   "its PNG chunks are damaged"
//   and ParseEntryBlock's reasons.
std::optional<TEntryTexts> EntriesOfPicture(std::string_view bytes, std::string &error);

// The same for a file, read whole: a regular file of at most kPictureFileLimit
// bytes. error then begins with the file's name:
//   "mesh.bmp: it is not a PNG, GIF, SVG or PPM picture"
//   "fifo.png: it is not a regular file"      (a named pipe, a device, a folder)
//   "huge.png: " + kPictureTooLarge
inline constexpr std::size_t kPictureFileLimit = std::size_t{64} << 20;
inline constexpr const char *kPictureTooLarge = "it is larger than 64 MiB, more than any picture graph3d writes";
std::optional<TEntryTexts> EntriesOfPictureFile(const std::string &path, std::string &error);

// One PNG chunk: its data's length, its type, the data and the CRC-32 of type
// and data.
//   PngChunk("IEND", "") == "\0\0\0\0IEND\xae\x42\x60\x82"
std::string PngChunk(std::string_view type, std::string_view data);

// The iTXt chunk "graph3d" holding a block: not compressed, no language tag, no
// translated keyword.
std::string PngEntriesChunk(std::string_view block);

// The SVG element holding a block, its text escaped for XML (&amp; &lt; &gt;
// for & < >, line feeds as they are), then a line feed:
//   <metadata id="graph3d-entries">graph3d-entries 1
//   ...
//   x1 = a &lt; b
//   ...</metadata>
std::string SvgEntriesElement(std::string_view block);

// A block as PPM header comments: "# " before each of its lines.
std::string PpmEntriesComments(std::string_view block);

// The box's text when the entries of a picture cannot be taken: what the
// picture is (a file's name, "the pasted picture"), and why, as the readers
// above give it.
//   EntriesProblemText("mesh.bmp: it is not a PNG, GIF, SVG or PPM picture")
//     == "Cannot take the entries from mesh.bmp: it is not a PNG, GIF, SVG or PPM picture"
std::string EntriesProblemText(std::string_view problem);

// What a pasted picture is called in that text, and the problem of a
// clipboard that holds none.
inline constexpr const char *kPastedPicture = "the pasted picture";
inline constexpr const char *kNoPictureToPaste = "the clipboard: it holds no picture";

// A PNG with the entry block put in as an iTXt chunk "graph3d" right after its
// header chunk, as graph3d writes it (for a PNG a browser made of the page's
// canvas); nothing when png is not a PNG that begins with its header chunk.
std::optional<std::string> PngWithEntries(std::string_view png, std::string_view block);
