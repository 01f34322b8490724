// Writes the program's icon (DrawIcon) as a PNG file, for the install, or as a
// PPM file, for the page (whose build has no PNG writer; the page's build makes
// its PNG).
#include "Identity.h"
#include "ImageFile.h"

#include <iostream>
#include <memory>
#include <string>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::cerr << "usage: make-icon OUT.png|OUT.ppm\n";
        return 2;
    }
    SetFloatingPointMode();
    auto d = std::make_unique<TDrawing3D>();
    DrawIcon(*d);
    const auto format = ImageFormatFor(argv[1]);
    if (!format || (*format != TImageFormat::Ppm && *format != TImageFormat::Png)) {
        std::cerr << "make-icon: " << argv[1] << " is neither .png nor .ppm\n";
        return 2;
    }
    std::string problem;
    if (!WriteImage(d->Bitmap, argv[1], *format, problem)) {
        std::cerr << "make-icon: " << problem << '\n';
        return 1;
    }
    return 0;
}
