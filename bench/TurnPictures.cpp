// For the outside measurement of turning, zooming and panning
// (scripts/measure-turn): the CRC-32 of the complete picture at each position
// of a gesture from the default entries, the raster's RGB bytes row by row, as
// a screen grab of the view shows them: its top left W x H pixels (the view
// window shows all but the last column and row). Each line: the position, the
// CRC in hex.
//   graph3d_turn_pictures [--pan | --zoom X,Y] LAST W H [FORMULA]
// Positions 0 ... LAST: a turning drag's pixels across; with --pan a panning
// drag's; with --zoom the wheel's notches over raster point (X, Y), up to
// LAST/2 then down, each from the window the one before left in the fields.
// The surface FORMULA, or the default.
#include "Explore.h"
#include "Start.h"
#include "Turn.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

int main(int argc, char **argv)
{
    const std::string mode = argc > 1 && argv[1][0] == '-' ? argv[1] : "";
    TRasterPoint at{};
    if (mode == "--pan" || (mode.starts_with("--zoom") && argc > 2 &&
                            std::sscanf(argv[2], "%lf,%lf", &at.X, &at.Y) == 2)) {
        const int skip = mode == "--pan" ? 1 : 2;
        argc -= skip;
        argv += skip;
    } else if (!mode.empty()) {
        argc = 0; // usage
    }
    const bool usage = argc == 4 || argc == 5;
    const int last = usage ? std::atoi(argv[1]) : -1;
    const int width = usage ? std::atoi(argv[2]) : 0;
    const int height = usage ? std::atoi(argv[3]) : 0;
    if (last < 0 || last > 100000 || width < 1 || width > kImageWidth || height < 1 || height > kImageHeight) {
        std::fprintf(stderr, "usage: graph3d_turn_pictures [--pan | --zoom X,Y] LAST W H [FORMULA]\n");
        return 2;
    }
    TEntryTexts from = DefaultEntryTexts();
    if (argc == 5)
        from.Formula = argv[4];
    const TProjection start = *ProjectionOf(from);
    THandView hand, wheel; // as the program keeps them: one for the pan, one for the burst
    hand.BeginPan(from);
    const auto drawing = std::make_unique<TDrawing3D>();
    std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * 3);
    TEntryTexts texts = from;
    for (int across = 0; across <= last; ++across) {
        if (mode == "--pan") {
            const auto panned = hand.PanTo(across, 0);
            std::copy(panned->begin(), panned->end(), texts.begin() + 6);
        } else if (!mode.empty()) {
            if (across > 0)
                if (const auto zoomed = wheel.Notch(texts, across <= last / 2 ? 1 : -1, at, 0))
                    std::copy(zoomed->begin(), zoomed->end(), texts.begin() + 6);
        } else {
            const auto turned = ProjectionTexts(Turned(start, DragAngle(across), DragAngle(0)));
            std::copy(turned.begin(), turned.end(), texts.begin());
        }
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
