#include "Identity.h"

#include "Start.h"

const char *const kVersion = GRAPH3D_VERSION;

std::string VersionText(std::string_view program)
{
    return std::string(program) + " " + kVersion + "\nextended arithmetic: " + kExtendedBackend + "\n";
}

void DrawIcon(TDrawing3D &drawing)
{
    drawing.Bitmap.SetSize(kIconSize, kIconSize);
    TBounds bounds;
    const TEntryTexts texts = {{{"-0.55", "-0.35", "0.75", "-0.35", "0", "1.3", "-3.1", "3.1", "-2.2", "3.0", "-2.2",
                                 "2.2", "-2.2", "2.2"}}};
    // The run clears the raster to white. Fixed texts inside every limit: this
    // Start cannot fail.
    PerformStart(texts, drawing, bounds);
}
