// Draws the program's icon with its own drawing core: the surface, seen from a
// little higher than the default view, on a 256 x 256 raster.
#include "ImageFile.h"
#include "Start.h"

#include <iostream>
#include <memory>
#include <string>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::cerr << "usage: make-icon OUT.png\n";
        return 2;
    }
    SetFloatingPointMode();
    auto d = std::make_unique<TDrawing3D>();
    d->Bitmap.SetSize(256, 256);
    TBounds b;
    const TEntryTexts texts = {"-0.55", "-0.35", "0.75", "-0.35", "0", "1.3", "-3.1", "3.1",
                                                        "-2.2", "3.0", "-2.2", "2.2", "-2.2", "2.2"};
    if (const TStartOutcome outcome = PerformStart(texts, *d, b); outcome.Error) {
        std::cerr << "make-icon: " << BoxText(*outcome.Error) << '\n';
        return 1;
    }
    std::string problem;
    if (!WriteImage(d->Bitmap, argv[1], TImageFormat::Png, problem)) {
        std::cerr << "make-icon: " << problem << '\n';
        return 1;
    }
    return 0;
}
