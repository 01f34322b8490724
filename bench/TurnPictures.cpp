// For the outside measurement of turning (scripts/measure-turn): the CRC-32 of
// the complete picture at each position of a drag straight across from the
// default projection, the raster's RGB bytes row by row, as a screen grab of
// the view shows them: its top left W x H pixels (the view window shows all but
// the last column and row). Each line: the drag's pixels across, the CRC in hex.
//   graph3d_turn_pictures LAST W H [FORMULA]   (positions 0 ... LAST; the
//   surface FORMULA, or the default)
#include "Start.h"
#include "Turn.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

int main(int argc, char **argv)
{
    const bool usage = argc == 4 || argc == 5;
    const int last = usage ? std::atoi(argv[1]) : -1;
    const int width = usage ? std::atoi(argv[2]) : 0;
    const int height = usage ? std::atoi(argv[3]) : 0;
    if (last < 0 || last > 100000 || width < 1 || width > kImageWidth || height < 1 || height > kImageHeight) {
        std::fprintf(stderr, "usage: graph3d_turn_pictures LAST W H [FORMULA]\n");
        return 2;
    }
    TEntryTexts from = DefaultEntryTexts();
    if (argc == 5)
        from.Formula = argv[4];
    const TProjection start = *ProjectionOf(from);
    const auto drawing = std::make_unique<TDrawing3D>();
    std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * 3);
    for (int across = 0; across <= last; ++across) {
        TEntryTexts texts = from;
        const auto turned = ProjectionTexts(Turned(start, DragAngle(across), DragAngle(0)));
        std::copy(turned.begin(), turned.end(), texts.begin());
        PrepareFreshView(*drawing);
        TBounds bounds;
        PerformStart(texts, *drawing, bounds);
        uLong crc = crc32(0, nullptr, 0);
        for (int y = 0; y < height; ++y) {
            const unsigned char *bgr = drawing->Bitmap.ScanLine(y);
            for (int x = 0; x < width; ++x) {
                rgb[3 * x] = bgr[3 * x + 2];
                rgb[3 * x + 1] = bgr[3 * x + 1];
                rgb[3 * x + 2] = bgr[3 * x];
            }
            crc = crc32(crc, rgb.data(), static_cast<uInt>(rgb.size()));
        }
        std::printf("%d %08lx\n", across, crc);
    }
    return 0;
}
