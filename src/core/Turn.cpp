#include "Turn.h"

#include "Entry.h"
#include "ExtendedMath.h"

#include <algorithm>

namespace {

// pi rounded to the extended format.
const TExtended kPi = ExtendedFromBits({0x4000, 0xc90fdaa22168c235ull});

// c * a + s * b in extended precision, rounded once to double.
double Combine(TExtended c, double a, TExtended s, double b)
{
    return StoreDouble(c * TExtended(a) + s * TExtended(b));
}

} // namespace

std::optional<TProjection> ProjectionOf(const TEntryTexts &texts)
{
    try {
        return TProjection{ReadEntry(texts[0]), ReadEntry(texts[1]), ReadEntry(texts[2]),
                           ReadEntry(texts[3]), ReadEntry(texts[4]), ReadEntry(texts[5])};
    } catch (const EMathError &) {
        return std::nullopt;
    }
}

TProjection Turned(const TProjection &p, TExtended theta, TExtended phi)
{
    TExtended ct, st, cp, sp;
    SinCos(theta, st, ct);
    SinCos(phi, sp, cp);
    TProjection q = p;
    // About z: i' and j' turn together.
    q.I1 = Combine(ct, p.I1, st, p.J1);
    q.I2 = Combine(ct, p.I2, st, p.J2);
    q.J1 = Combine(-st, p.I1, ct, p.J1);
    q.J2 = Combine(-st, p.I2, ct, p.J2);
    // About x: j' and k' turn together.
    const double j1 = q.J1, j2 = q.J2;
    q.J1 = Combine(cp, j1, sp, p.K1);
    q.J2 = Combine(cp, j2, sp, p.K2);
    q.K1 = Combine(-sp, j1, cp, p.K1);
    q.K2 = Combine(-sp, j2, cp, p.K2);
    return q;
}

TExtended DragAngle(int pixels)
{
    return kPi * TExtended(pixels) / TExtended(kImageWidth);
}

TExtended StepAngle(int steps)
{
    return kPi * TExtended(steps) / TExtended(36.0);
}

std::array<std::string, 6> ProjectionTexts(const TProjection &p)
{
    const double values[6] = {p.I1, p.I2, p.J1, p.J2, p.K1, p.K2};
    std::array<std::string, 6> texts;
    for (int i = 0; i < 6; ++i) {
        try {
            texts[i] = ShortestEntryText(RoundReal48(TExtended(values[i])));
        } catch (const EMathError &) {
            texts[i] = ShortestEntryText(values[i]);
        }
    }
    return texts;
}

bool THandTurn::BeginDrag(const TEntryTexts &texts)
{
    std::copy(texts.begin(), texts.begin() + 6, FFromTexts.begin());
    FFrom = ProjectionOf(texts);
    return FFrom.has_value();
}

std::optional<TProjectionTexts> THandTurn::DragTo(int across, int down) const
{
    if (!FFrom)
        return std::nullopt;
    return ProjectionTexts(Turned(*FFrom, DragAngle(across), DragAngle(down)));
}

std::optional<TProjectionTexts> THandTurn::Step(const TEntryTexts &texts, int across, int down)
{
    const auto from = ProjectionOf(texts);
    if (!from)
        return std::nullopt;
    FKeys = true;
    return ProjectionTexts(Turned(*from, StepAngle(across), StepAngle(down)));
}

std::optional<TProjectionTexts> THandTurn::Cancel()
{
    if (!FFrom)
        return std::nullopt;
    FFrom.reset();
    FKeys = false;
    return FFromTexts;
}

bool THandTurn::End()
{
    const bool was = Turning();
    FFrom.reset();
    FKeys = false;
    return was;
}
