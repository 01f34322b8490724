#pragma once
// The drawing state of the view window and the primitives that turn points of
// space into lit pixels: the window-to-pixel mapping, the parallel projection,
// segments and polylines. Free of any window system: the view window (TDraw3D)
// is this object plus its widgets.

#include "Arith.h"
#include "ChangedBands.h"
#include "LineWalk.h"
#include "Raster.h"
#include "RunGrid.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

struct TPoint3D {
    double x;
    double y;
    double z;
};

struct TPoint2D {
    double x;
    double y;
};

inline constexpr int kPointsCapacity = 801;

// A sample where the surface is undefined (a typed formula's hole) has a NaN z.
// It is neither projected nor mapped: its pixel is this one, outside every
// raster, so that a segment with a hole at either end is dropped as one with an
// end outside the raster is.
inline constexpr TScreenPoint kHolePixel{INT32_MIN, INT32_MIN};
inline bool IsHole(const TPoint3D &P) { return std::isnan(P.z); }

// A segment as DrawLine drew it: its end pixels, in order, and its colour.
struct TDrawnSegment {
    TScreenPoint P1, P2;
    uint8_t R, G, B;
    bool operator==(const TDrawnSegment &) const = default;
};

// The raster of the view window, in pixels.
inline constexpr int kImageWidth = 600;
inline constexpr int kImageHeight = 500;

class TDrawing3D {
public:
    // Drawing state, all zero until something sets it.
    uint8_t ColorR = 0, ColorG = 0, ColorB = 0;
    double FactorX = 0, FactorY = 0; // pixels per picture unit
    double ShiftX = 0, ShiftY = 0;   // pixel offsets of the mapping
    double I1 = 0, I2 = 0;           // image of the x axis' unit vector
    double J1 = 0, J2 = 0;           // image of the y axis' unit vector
    double K1 = 0, K2 = 0;           // image of the z axis' unit vector
    double ScaleX1 = 0, ScaleX2 = 0; // picture window, left and right edge
    double ScaleY1 = 0, ScaleY2 = 0; // picture window, bottom and top edge
    double CurX = 0, CurY = 0;       // sampling cursor of the drawing run
    double StepX = 0, StepY = 0;     // sampling steps of the drawing run
    TPoint3D Points[kPointsCapacity] = {};
    // The drawing run's workspace (half a megabyte: keep drawing objects off
    // the stack).
    TRunGrid Grid;

    // The raster. Its size is the extent both pixel operations use.
    TRaster Bitmap;
    // What ClearImage and DrawLine have written since the window last showed
    // the raster, kept only when TrackChanges is set: the window repaints just
    // that, and nothing else needs to know.
    bool TrackChanges = false;
    TChangedBands Changed;
    // Where set, every segment DrawLine draws is kept here in drawing order,
    // and ClearImage empties it: the raster's lines as a vector drawing.
    std::vector<TDrawnSegment> *Segments = nullptr;

    // Fills every pixel with one colour, row 0 first.
    void ClearImage(uint8_t R, uint8_t G, uint8_t B);

    // Draws the segment P1-P2, both ends included (see WalkLine). A segment
    // with either end outside the raster is dropped whole: there is no clipping.
    // noexcept: only keeping a segment can fail, for want of memory, which ends
    // the program either way; callers then need no unwinding around the hottest
    // call (in the WebAssembly build each such call is a trip through JavaScript).
    void DrawLine(TScreenPoint P1, TScreenPoint P2, uint8_t R, uint8_t G, uint8_t B) noexcept;

    // Maps the picture window [X1, X2] x [Y1, Y2] onto the raster: (X1, Y2) falls
    // on pixel (0, 0), X2 on column W and Y1 on row H. Equal edges divide by zero.
    //   600 x 500, [-4.5, 4.5] x [-2, 2]: FactorX 600/9, ShiftX 300, FactorY 125, ShiftY 250
    void SetWindow(double X1, double X2, double Y1, double Y2);

    // round(FactorX * X + ShiftX) and round(ShiftY - FactorY * Y), rounded from the
    // extended value with ties to even; beyond 32 bits is an invalid operation.
    int32_t PixelX(double X) const { return RoundToInt32(PixelXValue(X)); }
    int32_t PixelY(double Y) const { return RoundToInt32(PixelYValue(Y)); }

    // The parallel projection x * i' + y * j' + z * k', each coordinate rounded to double.
    //   i' = (-0.6, -0.6), j' = (1, 0), k' = (0, 1): (1, 0, 0) -> (-0.6, -0.6)
    TPoint2D Project(const TPoint3D &P) const;

    // Projects both ends, maps them to pixels (P's x and y first, then Q's) and draws the segment.
    void DrawSegment(const TPoint3D &P, const TPoint3D &Q, uint8_t R, uint8_t G, uint8_t B);

    // Draws Pts[k]-Pts[k+1] for k = 0 .. Count-2, in order. A count below 2 draws nothing.
    void DrawPolyline(const TPoint3D *Pts, uint16_t Count, uint8_t R, uint8_t G, uint8_t B);

    // The segments between the pixels PixelAt(0) .. PixelAt(n - 1), in order.
    // Each inner vertex ends one segment and starts the next, so its pixel is
    // asked for once; a failure it raises comes where DrawSegment would meet it,
    // after the segments before it are drawn.
    template <class PixelAt>
    void DrawChain(int n, PixelAt &&pixelAt, uint8_t R, uint8_t G, uint8_t B)
    {
        if (n < 2)
            return;
        TScreenPoint p = pixelAt(0);
        for (int k = 1; k < n; ++k) {
            const TScreenPoint q = pixelAt(k);
            DrawLine(p, q, R, G, B);
            p = q;
        }
    }

    // The pixel of a space point: Project, then PixelX and PixelY. Returns the
    // failure that this meets (its message), or nullptr with the pixel in out
    // (kHolePixel for a hole).
    // Where the double arithmetic of DoubleDoublePixel settles the pixel, that
    // is used; the rest (and every failure) comes from ExtendedPixelOf.
    const char *PixelOf(const TPoint3D &P, TScreenPoint &out) const noexcept;
    // PixelOf for the points (x, ys[k], zs[k]), k < count: each one's pixel or
    // failure in out[k].
    void PixelRow(double x, const double *ys, const double *zs, int count, TVertex *out) const noexcept;
    // The same, every step evaluated in extended precision.
    const char *ExtendedPixelOf(const TPoint3D &P, TScreenPoint &out) const noexcept;

private:
    TExtended PixelXValue(double X) const { return TExtended(FactorX) * TExtended(X) + TExtended(ShiftX); }
    TExtended PixelYValue(double Y) const { return TExtended(ShiftY) - TExtended(FactorY) * TExtended(Y); }
    TExtended ProjectedX(const TPoint3D &P) const
    {
        return TExtended(I1) * TExtended(P.x) + TExtended(J1) * TExtended(P.y) + TExtended(K1) * TExtended(P.z);
    }
    TExtended ProjectedY(const TPoint3D &P) const
    {
        return TExtended(I2) * TExtended(P.x) + TExtended(J2) * TExtended(P.y) + TExtended(K2) * TExtended(P.z);
    }
    TScreenPoint ToPixel(const TPoint3D &P) const;
};

// Defined here so that a chain of segments (DrawChain) draws each without a
// call: a curve is a hundred segments of a few pixels each.
inline void TDrawing3D::DrawLine(TScreenPoint P1, TScreenPoint P2, uint8_t R, uint8_t G, uint8_t B) noexcept
{
    const int W = Bitmap.Width();
    const int H = Bitmap.Height();
    if (P1.x < 0 || P1.x >= W || P1.y < 0 || P1.y >= H || P2.x < 0 || P2.x >= W || P2.y < 0 || P2.y >= H)
        return;
    if (TrackChanges) {
        if (P1.x <= P2.x)
            Changed.Add(P1.x, P1.y, P2.x, P2.y);
        else
            Changed.Add(P2.x, P2.y, P1.x, P1.y);
    }
    if (Segments)
        Segments->push_back({P1, P2, R, G, B});
    TRasterCursor cursor(Bitmap, R, G, B);
    WalkLine(P1, P2, cursor);
}
