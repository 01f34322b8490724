#include "Explore.h"

#include "Entry.h"
#include "ExtendedMath.h"

#include <algorithm>
#include <cmath>

namespace {

// ln 2 rounded to the extended format.
const TExtended kLn2 = ExtendedFromBits({0x3ffe, 0xb17217f7d1cf79acull});

// How far an edge may move for a shorter text: a millionth of a pixel, which
// no picture shows. An edge worked out from the fields' 40-bit values is a few
// of their units off the value its decimal would give ("-4.950000000004"
// after panning "-4.05" by 0.9); within this it reads "-4.95". A gesture's
// positions all come from where it began, so these never add up.
constexpr double kEdgeSlackPixels = 1e-6;

} // namespace

std::optional<TScaleWindow> ScaleWindowOf(const TEntryTexts &texts)
{
    try {
        return TScaleWindow{ReadEntry(texts[6]), ReadEntry(texts[7]), ReadEntry(texts[8]), ReadEntry(texts[9])};
    } catch (const EMathError &) {
        return std::nullopt;
    }
}

std::optional<TScaleTexts> Reframed(const TScaleWindow &window, TExtended factor, TRasterPoint from, TRasterPoint to)
{
    const TExtended width = TExtended(window.X2) - TExtended(window.X1);
    const TExtended height = TExtended(window.Y2) - TExtended(window.Y1);
    const TExtended w = TExtended(kImageWidth), h = TExtended(kImageHeight);
    // The point under from (x grows to the right from X1, y downwards from Y2),
    // and the new sides, with their signs: a mirrored window stays mirrored.
    const TExtended px = TExtended(window.X1) + TExtended(from.X) / w * width;
    const TExtended py = TExtended(window.Y2) - TExtended(from.Y) / h * height;
    const TExtended newWidth = width * factor, newHeight = height * factor;
    const TExtended x1 = px - TExtended(to.X) / w * newWidth;
    const TExtended y2 = py + TExtended(to.Y) / h * newHeight;
    const TExtended edges[4] = {x1, x1 + newWidth, y2 - newHeight, y2};
    double slack[2];
    if (StoreOverflows(Abs(newWidth) / w * TExtended(kEdgeSlackPixels), slack[0]) ||
        StoreOverflows(Abs(newHeight) / h * TExtended(kEdgeSlackPixels), slack[1]))
        return std::nullopt;
    TScaleTexts texts;
    double stored[4];
    for (int i = 0; i < 4; ++i) {
        // An edge beyond the doubles is no window either.
        double edge = 0;
        if (StoreOverflows(edges[i], edge) || !std::isfinite(edge))
            return std::nullopt;
        const auto held = NearbyEntryText(edge, slack[i / 2]);
        if (!held)
            return std::nullopt;
        stored[i] = held->Stored;
        texts[static_cast<std::size_t>(i)] = held->Text;
    }
    if (stored[0] == stored[1] || stored[2] == stored[3])
        return std::nullopt;
    return texts;
}

TExtended ZoomFactor(double notches)
{
    // 2^(-notches/4) = 2^whole * 2^rest, rest in [0, 1): an exact power of two
    // times exp(rest ln 2), exactly 1 when rest is 0.
    // (A window 2^1000 times larger or smaller than another cannot both be held.)
    const double quarter = -std::clamp(notches, -4000.0, 4000.0) / 4;
    const double whole = std::floor(quarter);
    const TExtended rest = TExtended(quarter) - TExtended(whole);
    const TExtended part = rest == TExtended(0.0) ? TExtended(1.0) : Exp(rest * kLn2);
    return part * ExtendedFromBits({static_cast<uint16_t>(16383 + static_cast<int>(whole)), uint64_t{1} << 63});
}

bool THandView::Begin(const TEntryTexts &texts)
{
    std::copy(texts.begin() + 6, texts.begin() + 10, FFromTexts.begin());
    FFrom = ScaleWindowOf(texts);
    return FFrom.has_value();
}

bool THandView::BeginPan(const TEntryTexts &texts)
{
    return Begin(texts);
}

std::optional<TScaleTexts> THandView::PanTo(double across, double down) const
{
    if (!FFrom)
        return std::nullopt;
    return Reframed(*FFrom, TExtended(1.0), kRasterCentre, {kRasterCentre.X + across, kRasterCentre.Y + down});
}

bool THandView::BeginPinch(const TEntryTexts &texts, TRasterPoint middle, double distance)
{
    FMiddle = middle;
    FDistance = distance;
    return Begin(texts);
}

std::optional<TScaleTexts> THandView::PinchTo(TRasterPoint middle, double distance) const
{
    if (!FFrom || !(distance > 0) || !(FDistance > 0))
        return std::nullopt;
    return Reframed(*FFrom, TExtended(FDistance) / TExtended(distance), FMiddle, middle);
}

std::optional<TScaleTexts> THandView::Notch(const TEntryTexts &texts, double notches, TRasterPoint at,
                                            double milliseconds)
{
    const auto window = ScaleWindowOf(texts);
    if (!window || !std::isfinite(notches))
        return std::nullopt;
    if (!FFrom)
        Begin(texts);
    FLastNotch = milliseconds;
    // While the fields hold what the last notch gave and the pointer stays,
    // the window those notches began from is zoomed by all of them at once:
    // the same window up to rounding, and four notches exactly half of it, so
    // that zooming in and out again gives the texts back. Otherwise the notch
    // zooms the window the fields hold.
    const bool goesOn = FZoomed && at.X == FZoomAt.X && at.Y == FZoomAt.Y &&
                        std::equal(FZoomed->begin(), FZoomed->end(), texts.begin() + 6);
    if (!goesOn) {
        FZoomBase = *window;
        FZoomNotches = 0;
        FZoomAt = at;
    }
    const double total = FZoomNotches + notches;
    auto zoomed = Reframed(FZoomBase, ZoomFactor(total), at, at);
    if (zoomed) {
        FZoomNotches = total;
        FZoomed = zoomed;
    }
    return zoomed;
}

bool THandView::BurstOver(double milliseconds) const
{
    return FFrom && milliseconds - FLastNotch >= kWheelBurstEndMilliseconds;
}

std::optional<TScaleTexts> THandView::KeyZoom(const TEntryTexts &texts, int notches)
{
    return Notch(texts, notches, kRasterCentre, FLastNotch);
}

std::optional<TScaleTexts> THandView::KeyPan(const TEntryTexts &texts, int across, int down)
{
    const auto window = ScaleWindowOf(texts);
    if (!window)
        return std::nullopt;
    if (!FFrom)
        Begin(texts);
    const TRasterPoint to{kRasterCentre.X + across * (kImageWidth / 10.0), kRasterCentre.Y + down * (kImageHeight / 10.0)};
    return Reframed(*window, TExtended(1.0), kRasterCentre, to);
}

std::optional<TScaleTexts> THandView::Cancel()
{
    if (!FFrom)
        return std::nullopt;
    FFrom.reset();
    return FFromTexts;
}

bool THandView::End()
{
    const bool was = FFrom.has_value();
    FFrom.reset();
    return was;
}

void TViewSteps::Add(const TEntryTexts &texts)
{
    if (!FSteps.empty()) {
        if (FSteps[FAt] == texts)
            return;
        FSteps.resize(FAt + 1); // the steps ahead are dropped
    }
    FSteps.push_back(texts);
    if (FSteps.size() > kMostSteps)
        FSteps.erase(FSteps.begin());
    FAt = FSteps.size() - 1;
}

void TViewSteps::Started(const TEntryTexts &texts)
{
    FHome = texts;
    Add(texts);
}

void TViewSteps::Ended(const TEntryTexts &texts)
{
    Add(texts);
}

std::optional<TEntryTexts> TViewSteps::Home(const TEntryTexts &now)
{
    if (!FHome)
        return std::nullopt;
    TEntryTexts home = *FHome;
    home.Formula = now.Formula;
    Add(home);
    return home;
}

std::optional<TEntryTexts> TViewSteps::Back()
{
    if (FSteps.empty() || FAt == 0)
        return std::nullopt;
    return FSteps[--FAt];
}

std::optional<TEntryTexts> TViewSteps::Forward()
{
    if (FAt + 1 >= FSteps.size())
        return std::nullopt;
    return FSteps[++FAt];
}
