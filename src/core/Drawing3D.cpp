#include "Drawing3D.h"

#include "LineWalk.h"

#include <cstring>

void TDrawing3D::ClearImage(uint8_t R, uint8_t G, uint8_t B)
{
    const int W = Bitmap.Width();
    const int H = Bitmap.Height();
    if (W == 0 || H == 0)
        return;
    // Fill the first row pixel by pixel, then copy it into the others.
    uint8_t *first = Bitmap.ScanLine(0);
    for (int x = 0; x < W; ++x) {
        first[3 * x] = B;
        first[3 * x + 1] = G;
        first[3 * x + 2] = R;
    }
    for (int y = 1; y < H; ++y)
        std::memcpy(Bitmap.ScanLine(y), first, static_cast<std::size_t>(W) * 3);
}

void TDrawing3D::DrawLine(TScreenPoint P1, TScreenPoint P2, uint8_t R, uint8_t G, uint8_t B)
{
    const int W = Bitmap.Width();
    const int H = Bitmap.Height();
    if (P1.x < 0 || P1.x >= W || P1.y < 0 || P1.y >= H || P2.x < 0 || P2.x >= W || P2.y < 0 || P2.y >= H)
        return;
    uint8_t *row = nullptr;
    int rowY = -1;
    WalkLine(P1, P2, [&](int x, int y) {
        if (y != rowY) { // the row's address changes only when the walk enters another row
            row = Bitmap.ScanLine(y);
            rowY = y;
        }
        uint8_t *p = row + 3 * x;
        p[0] = B;
        p[1] = G;
        p[2] = R;
    });
}

static double Quotient(long double numerator, long double denominator)
{
    if (denominator == 0)
        RaiseMathError(numerator == 0 ? kInvalidOperation : kDivisionByZero);
    return StoreDouble(numerator / denominator);
}

void TDrawing3D::SetWindow(double X1, double X2, double Y1, double Y2)
{
    FactorX = Quotient(Bitmap.Width(), static_cast<long double>(X2) - X1);
    FactorY = Quotient(Bitmap.Height(), static_cast<long double>(Y2) - Y1);
    ShiftX = StoreDouble(-static_cast<long double>(X1) * FactorX);
    ShiftY = StoreDouble(static_cast<long double>(Y2) * FactorY);
}

TPoint2D TDrawing3D::Project(const TPoint3D &P) const
{
    const long double x = P.x;
    const long double y = P.y;
    const long double z = P.z;
    return {StoreDouble(I1 * x + J1 * y + K1 * z), StoreDouble(I2 * x + J2 * y + K2 * z)};
}

TScreenPoint TDrawing3D::ToPixel(const TPoint3D &P) const
{
    const TPoint2D p = Project(P);
    const int32_t x = PixelX(p.x);
    return {x, PixelY(p.y)};
}

void TDrawing3D::DrawSegment(const TPoint3D &P, const TPoint3D &Q, uint8_t R, uint8_t G, uint8_t B)
{
    const TScreenPoint p = ToPixel(P);
    const TScreenPoint q = ToPixel(Q);
    DrawLine(p, q, R, G, B);
}

void TDrawing3D::DrawPolyline(const TPoint3D *Pts, uint16_t Count, uint8_t R, uint8_t G, uint8_t B)
{
    if (Count < 2)
        return;
    // Each inner vertex ends one segment and starts the next; its pixel is the
    // same both times, so it is computed once. Failures still come in the order
    // DrawSegment would meet them.
    TScreenPoint p = ToPixel(Pts[0]);
    for (int k = 0; k + 1 < Count; ++k) {
        const TScreenPoint q = ToPixel(Pts[k + 1]);
        DrawLine(p, q, R, G, B);
        p = q;
    }
}
