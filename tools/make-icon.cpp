// Writes the program's icon (DrawIcon) as a PNG file, for the install.
#include "Identity.h"
#include "ImageFile.h"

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
    DrawIcon(*d);
    std::string problem;
    if (!WriteImage(d->Bitmap, argv[1], TImageFormat::Png, problem)) {
        std::cerr << "make-icon: " << problem << '\n';
        return 1;
    }
    return 0;
}
