#include "Drawing3D.h"

#include "LineWalk.h"
#include "PixelDoubleDouble.inc"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>

void TDrawing3D::ClearImage(uint8_t R, uint8_t G, uint8_t B)
{
    const int W = Bitmap.Width();
    const int H = Bitmap.Height();
    if (W == 0 || H == 0)
        return;
    // Fill the first row pixel by pixel, then copy the rows filled so far
    // below them, twice as many each time: a few large copies rather than one
    // per row (in WebAssembly each copy of a row is a call out to JavaScript).
    uint8_t *first = Bitmap.ScanLine(0);
    for (uint8_t *p = first; p < first + 3 * static_cast<std::ptrdiff_t>(W); p += 3) {
        p[0] = B;
        p[1] = G;
        p[2] = R;
    }
    for (int filled = 1; filled < H;) {
        const int rows = std::min(filled, H - filled);
        std::memcpy(Bitmap.ScanLine(filled), first, static_cast<std::size_t>(rows * Bitmap.BytesPerLine()));
        filled += rows;
    }
    if (TrackChanges)
        Changed.AddAll(W, H);
    if (Segments)
        Segments->clear();
}

static double Quotient(TExtended numerator, TExtended denominator)
{
    if (denominator == TExtended(0.0))
        RaiseMathError(numerator == TExtended(0.0) ? kInvalidOperation : kDivisionByZero);
    return StoreDouble(numerator / denominator);
}

void TDrawing3D::SetWindow(double X1, double X2, double Y1, double Y2)
{
    FactorX = Quotient(TExtended(Bitmap.Width()), TExtended(X2) - TExtended(X1));
    FactorY = Quotient(TExtended(Bitmap.Height()), TExtended(Y2) - TExtended(Y1));
    ShiftX = StoreDouble(-TExtended(X1) * TExtended(FactorX));
    ShiftY = StoreDouble(TExtended(Y2) * TExtended(FactorY));
}

TPoint2D TDrawing3D::Project(const TPoint3D &P) const
{
    return {StoreDouble(ProjectedX(P)), StoreDouble(ProjectedY(P))};
}

// Whether the pixels are worked out in double arithmetic wherever that is
// faster: with the software extended type, where an emulated evaluation costs
// many times more. With the x87 unit, whose evaluation is a few dozen
// instructions a point, only the row loop in vectors beats it (docs/speed.md).
#if GRAPH3D_SOFT_EXTENDED
constexpr bool kPixelInDoubles = true;
#else
constexpr bool kPixelInDoubles = false;
#endif

TPixelRow PixelRowBuild(TInstructionSet set)
{
    return LoopBuild(set, GRAPH3D_LOOP_BUILDS(PixelRow));
}

TPixelMapping PixelMappingOf(const TDrawing3D &d)
{
    return {d.I1, d.J1, d.K1, d.I2, d.J2, d.K2, d.FactorX, d.ShiftX, d.FactorY, d.ShiftY};
}

const char *TDrawing3D::PixelOf(const TPoint3D &P, TScreenPoint &out) const noexcept
{
    // A hole's NaN settles nothing in doubles: it goes on to ExtendedPixelOf.
    if (kPixelInDoubles && DoubleDoublePixel<kNativeFma>(PixelMappingOf(*this), P.x, P.y, P.z, out))
        return nullptr;
    return ExtendedPixelOf(P, out);
}

void TDrawing3D::PixelRow(double x, const double *ys, const double *zs, int count, TVertex *out) const noexcept
{
    // The fastest build of the loop, in pieces of a fixed size; the few points
    // it leaves after a piece go by PixelOf. The x87 unit evaluates a point
    // about as fast as the loop's build without vectors (docs/speed.md), so
    // its build takes the loop only with AVX2 or AVX-512.
    static const TInstructionSet fastest = ProcessorInstructionSets().sets[0];
    if (!kPixelInDoubles && fastest == TInstructionSet::Plain) {
        for (int k = 0; k < count; ++k)
            out[k].failure = ExtendedPixelOf({x, ys[k], zs[k]}, out[k].pixel);
        return;
    }
    static const TPixelRow row = PixelRowBuild(fastest);
    const TPixelMapping mapping = PixelMappingOf(*this);
    constexpr int kPiece = 64;
    TScreenPoint pixels[kPiece];
    uint64_t verdict[kPiece];
    for (int start = 0; start < count; start += kPiece) {
        const int n = std::min(kPiece, count - start);
        row(mapping, x, ys + start, zs + start, n, pixels, verdict);
        for (int k = 0; k < n; ++k) {
            TVertex &v = out[start + k];
            if (verdict[k] == kPixelSettled)
                v = {pixels[k], nullptr};
            else if (verdict[k] == kPixelFails)
                v = {pixels[k], kInvalidOperation}; // the pixel is never looked at
            else
                v.failure = PixelOf({x, ys[start + k], zs[start + k]}, v.pixel);
        }
    }
}

const char *TDrawing3D::ExtendedPixelOf(const TPoint3D &P, TScreenPoint &out) const noexcept
{
    if (IsHole(P)) {
        out = kHolePixel;
        return nullptr;
    }
    TPoint2D p;
    if (StoreOverflows(ProjectedX(P), p.x) || StoreOverflows(ProjectedY(P), p.y))
        return kOverflow;
    if (!TryRoundToInt32(PixelXValue(p.x), out.x) || !TryRoundToInt32(PixelYValue(p.y), out.y))
        return kInvalidOperation;
    return nullptr;
}

TScreenPoint TDrawing3D::ToPixel(const TPoint3D &P) const
{
    TScreenPoint pixel;
    if (const char *failure = PixelOf(P, pixel))
        RaiseMathError(failure);
    return pixel;
}

void TDrawing3D::DrawSegment(const TPoint3D &P, const TPoint3D &Q, uint8_t R, uint8_t G, uint8_t B)
{
    const TScreenPoint p = ToPixel(P);
    const TScreenPoint q = ToPixel(Q);
    DrawLine(p, q, R, G, B);
}

void TDrawing3D::DrawPolyline(const TPoint3D *Pts, uint16_t Count, uint8_t R, uint8_t G, uint8_t B)
{
    DrawChain(Count, [&](int k) { return ToPixel(Pts[k]); }, R, G, B);
}
