// The page's entry points: the program's state (one view, one domain), the
// Start, the texts the page shows and the files it saves, for page.js to call.
// The page owns the fields; it hands their texts over before every Start.
//
// Drawings run on the browser's one thread, in the order the core's run queue
// gives them, as on the desktop. After a Start's curve, when a frame is due, the
// run paints what changed and sleeps (Asyncify): the browser shows the picture
// so far and handles clicks, and anything asked meanwhile ends this run at its
// next curve. A turn position is drawn whole in one call, without a pause, and
// painted at its end: the canvas never shows it half drawn. Save Turn draws
// all its frames in one call too, off the canvas.

#include "EntryLink.h"
#include "Explore.h"
#include "Identity.h"
#include "Messages.h"
#include "PictureEntries.h"
#include "Runs.h"
#include "Start.h"
#include "Turn.h"
#include "TurnAnimation.h"
#include "TurnFile.h"

#include <emscripten.h>
#ifdef __wasm_simd128__
#include <wasm_simd128.h>
#endif

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct TPage {
    TDrawing3D View;
    TBounds Bounds;
    TEntryTexts Texts = DefaultEntryTexts();
    std::vector<uint8_t> Rgba;  // the raster as the canvas takes it
    std::string Text;           // the last text handed to the page
    std::string TurnMessage;    // why Save Turn made no file, or which of its frames failed
    int TurnRefused = -1;       // the setting it could not read, or -1
    THandTurn Turn;
    THandView Hand;   // a zoom or pan by hand
    TViewSteps Steps; // where Home goes (the browser keeps the history)
    TRunQueue Runs;
    // The texts of the drawing on the canvas (read whole, it began to draw).
    std::optional<TEntryTexts> DrawnFrom;
    double LastYield = 0;
    int CurvesSinceClock = 0;
    // A frame every 1/60 s: more often only slows the run, less often makes it jerky.
    double FrameMilliseconds = 1000.0 / 60;
};

constexpr int kCurvesPerClock = 8;

TPage &Page()
{
    static const auto page = [] {
        auto p = std::make_unique<TPage>();
        p->View.TrackChanges = true;
        PrepareFreshView(p->View);
        p->Rgba.resize(static_cast<std::size_t>(kImageWidth) * kImageHeight * 4);
        return p;
    }();
    return *page;
}

const char *Handed(const std::string &text)
{
    Page().Text = text;
    return Page().Text.c_str();
}

// Texts tab-separated, for the page to put in its fields: the six projection
// texts, or the four Scale texts.
template <std::size_t N>
const char *HandedJoined(const std::array<std::string, N> &texts)
{
    std::string joined;
    for (const std::string &text : texts)
        joined += (joined.empty() ? "" : "\t") + text;
    return Handed(joined);
}
const char *HandedProjection(const TProjectionTexts &texts) { return HandedJoined(texts); }
const char *HandedScale(const std::optional<TScaleTexts> &texts) { return texts ? HandedJoined(*texts) : Handed(""); }

// Paints one rectangle of the raster on the canvas (page.js).
EM_JS(void, PagePaintRectangle, (const uint8_t *rgba, int left, int top, int width, int height),
      { Module.paintRectangle(rgba, left, top, width, height); });
EM_JS(void, PageShowView, (), { Module.showView(); });
// Shows the error box with this text (page.js).
EM_JS(void, PageShowBox, (const char *text, int length), { Module.showBox(text, length); });

// Copies a rectangle of the raster into rgba, an opaque picture of the raster's size.
void CopyRgba(const TRaster &raster, int left, int top, int width, int height, uint8_t *rgba)
{
    for (int y = top; y < top + height; ++y) {
        const uint8_t *bgr = raster.PixelAddress(left, y);
        uint8_t *out = rgba + (static_cast<std::size_t>(y) * raster.Width() + left) * 4;
        int x = 0;
#ifdef __wasm_simd128__
        // Four pixels at a time: their 12 bytes put in RGBA order by one
        // shuffle, the alpha bytes set by an or. The load takes 16 bytes, so
        // it stops 6 pixels before the row's end.
        const v128_t alpha = wasm_u32x4_splat(0xff000000u);
        for (; x + 6 <= width; x += 4, bgr += 12, out += 16) {
            const v128_t in = wasm_v128_load(bgr);
            const v128_t rgb = wasm_i8x16_shuffle(in, in, 2, 1, 0, 0, 5, 4, 3, 0, 8, 7, 6, 0, 11, 10, 9, 0);
            wasm_v128_store(out, wasm_v128_or(wasm_v128_and(rgb, wasm_u32x4_splat(0x00ffffffu)), alpha));
        }
#endif
        // The rest a word at a time (WebAssembly is little-endian: R is the low byte).
        for (; x < width; ++x, bgr += 3, out += 4) {
            const uint32_t rgba = uint32_t{bgr[2]} | uint32_t{bgr[1]} << 8 | uint32_t{bgr[0]} << 16 | 0xff000000u;
            std::memcpy(out, &rgba, 4);
        }
    }
}

// Copies the changed bands into the RGBA picture and paints them, bands one
// under the other with the same columns in one rectangle: a Start clears the
// whole raster, which is then one call instead of one per band.
void PaintChanges()
{
    TPage &page = Page();
    TDrawing3D &view = page.View;
    struct {
        int left = 0, top = 0, width = 0, height = 0;
    } pending;
    auto paint = [&] {
        if (pending.height > 0)
            PagePaintRectangle(page.Rgba.data(), pending.left, pending.top, pending.width, pending.height);
    };
    view.Changed.ForEach(view.Bitmap.Height(), [&](int left, int top, int width, int height) {
        CopyRgba(view.Bitmap, left, top, width, height, page.Rgba.data());
        if (pending.height > 0 && left == pending.left && width == pending.width &&
            top == pending.top + pending.height) {
            pending.height += height;
            return;
        }
        paint();
        pending = {left, top, width, height};
    });
    paint();
    view.Changed.Clear();
}

bool AfterCurve()
{
    TPage &page = Page();
    // Reading the clock is a call out to JavaScript, dearer than drawing a
    // curve in a fast engine, so it is read after every eighth curve: a pause
    // comes at most seven curves late, well under a millisecond anywhere.
    if (++page.CurvesSinceClock < kCurvesPerClock)
        return true;
    page.CurvesSinceClock = 0;
    const double now = emscripten_get_now();
    if (now - page.LastYield < page.FrameMilliseconds)
        return true;
    PaintChanges();
    emscripten_sleep(0);
    page.LastYield = emscripten_get_now();
    return page.Runs.GoesOn();
}

// The page's side of the run queue: drawing from the texts set, and the box.
class TPageRunner final : public TRunner {
public:
    TStartOutcome Draw(TRunKind kind) override
    {
        TPage &page = Page();
        TRunHooks hooks;
        if (kind == TRunKind::Start) {
            hooks.ShowView = [] { PageShowView(); };
            hooks.CurveDone = AfterCurve;
        }
        page.LastYield = emscripten_get_now();
        page.CurvesSinceClock = 0;
        const TEntryTexts texts = page.Texts;
        TStartOutcome outcome = PerformStart(texts, page.View, page.Bounds, hooks);
        if (outcome.BeganDrawing())
            page.DrawnFrom = texts;
        // What was drawn goes on the canvas, also when a box comes up over it.
        PaintChanges();
        return outcome;
    }
    void Tell(const std::string &error) override
    {
        const std::string text = BoxText(error);
        PageShowBox(text.c_str(), static_cast<int>(text.size()));
    }
};

// The texts read from what the page hands over become the texts set; hands
// back "", or why they could not be read.
const char *TakeTexts(std::optional<TEntryTexts> (*read)(std::string_view, std::string &), std::string_view from)
{
    std::string error;
    const auto texts = read(from, error);
    if (texts)
        Page().Texts = *texts;
    return Handed(texts ? std::string() : error);
}

// Entry i, in reading order: the fields 0 ... 13, then the formula (14).
std::string *EntryText(int i)
{
    if (i == kEntryCount)
        return &Page().Texts.Formula;
    return i >= 0 && i < kEntryCount ? &Page().Texts[static_cast<std::size_t>(i)] : nullptr;
}

} // namespace

extern "C" {

// Texts come in as UTF-8 with their length (a field may hold a NUL), and go out
// the same way: the last text handed out and its length.
EMSCRIPTEN_KEEPALIVE int PageHandedLength() { return static_cast<int>(Page().Text.size()); }

// Sets entry i (a field 0 ... 13 in reading order, or the formula, 14) to
// text, for the next Start.
EMSCRIPTEN_KEEPALIVE void PageSetText(int i, const char *text, int length)
{
    if (std::string *entry = EntryText(i))
        entry->assign(text, static_cast<std::size_t>(length));
}

// Asks for a drawing of the texts set: a Start (0) or a turn position (1). It
// is drawn by the next PageRun, or by the one in progress after its next curve.
EMSCRIPTEN_KEEPALIVE void PageAsk(int turn) { Page().Runs.Ask(turn ? TRunKind::Turn : TRunKind::Start); }

// Whether a PageRun is in progress (paused in a Start, or drawing).
EMSCRIPTEN_KEEPALIVE int PageRunning() { return Page().Runs.Driving() ? 1 : 0; }

// Draws what was asked, newest first, until nothing waits; painting, boxes and
// a Start's pauses happen inside. Returns at once while another is in progress.
EMSCRIPTEN_KEEPALIVE void PageRun()
{
    TPageRunner runner;
    Page().Runs.Drive(runner);
}

// Draws the default picture on a drawing of its own, for the browser to
// compile the drawing's code for speed before the user first draws: as a Start
// draws it (curve by curve, each curve's changes kept, the clock read) when
// asStart, else as a turn position (whole).
EMSCRIPTEN_KEEPALIVE void PageWarmUp(int asStart)
{
    static const auto scratch = [] {
        auto d = std::make_unique<TDrawing3D>();
        PrepareFreshView(*d);
        d->TrackChanges = true;
        return d;
    }();
    TBounds bounds;
    TRunHooks hooks;
    if (asStart) {
        hooks.ShowView = [] {};
        hooks.CurveDone = [] { return emscripten_get_now() >= 0; };
    }
    PerformStart(DefaultEntryTexts(), *scratch, bounds, hooks);
    scratch->Changed.Clear();
}

// How long a run goes between pauses for the browser; 0 pauses as often as
// the clock is read (tests use it to catch a run in the middle).
EMSCRIPTEN_KEEPALIVE void PageSetFrameInterval(double milliseconds) { Page().FrameMilliseconds = milliseconds; }

// Paints the whole raster: the page does it once before the first Start, for
// the canvas's pixels to be made before a Start needs them.
EMSCRIPTEN_KEEPALIVE void PagePaintAll()
{
    Page().View.Changed.AddAll(kImageWidth, kImageHeight);
    PaintChanges();
}

EMSCRIPTEN_KEEPALIVE int PageWidth() { return kImageWidth; }
EMSCRIPTEN_KEEPALIVE int PageHeight() { return kImageHeight; }

// The field's hint ("read as 25"), or "" when the text is a number as written.
EMSCRIPTEN_KEEPALIVE const char *PageHint(const char *text, int length)
{
    return Handed(EntryHint(std::string_view(text, static_cast<std::size_t>(length))).value_or(std::string()));
}

// What a field's tooltip shows of its whole text.
EMSCRIPTEN_KEEPALIVE const char *PageShownText(const char *text, int length)
{
    return Handed(ShownEntryText(std::string_view(text, static_cast<std::size_t>(length))));
}

// The view's caption, as the desktop's view window has it.
EMSCRIPTEN_KEEPALIVE const char *PageViewCaption() { return Handed(kViewCaption); }

// The fields' names, which are their elements' ids, in reading order.
EMSCRIPTEN_KEEPALIVE int PageFieldCount() { return kEntryCount; }
EMSCRIPTEN_KEEPALIVE const char *PageFieldName(int i)
{
    return i >= 0 && i < kEntryCount ? Handed(kEntryNames[static_cast<std::size_t>(i)]) : Handed("");
}

// What a field keeps of a pasted text.
EMSCRIPTEN_KEEPALIVE const char *PagePasted(const char *text, int length)
{
    return Handed(std::string(PastedEntryText(std::string_view(text, static_cast<std::size_t>(length)))));
}

// Turning by hand: a drag begins (whether it can turn), its positions, Escape,
// the keys' steps, and the end of whatever turn is going on. The texts come
// back as the six projection texts, tab-separated, or "" when there are none.
EMSCRIPTEN_KEEPALIVE int PageBeginDrag() { return Page().Turn.BeginDrag(Page().Texts) ? 1 : 0; }

EMSCRIPTEN_KEEPALIVE const char *PageDragTo(int across, int down)
{
    const auto texts = Page().Turn.DragTo(across, down);
    return texts ? HandedProjection(*texts) : Handed("");
}

// Escape: the texts the drag began from; the turn is over, and the failure of
// the position they give, if any, is told once it is drawn.
EMSCRIPTEN_KEEPALIVE const char *PageCancelTurn()
{
    const auto texts = Page().Turn.Cancel();
    if (!texts)
        return Handed("");
    Page().Runs.EndTurn();
    return HandedProjection(*texts);
}

// One arrow-key step from the texts set: (across, down) steps of 5 degrees.
EMSCRIPTEN_KEEPALIVE const char *PageStep(int across, int down)
{
    const auto texts = Page().Turn.Step(Page().Texts, across, down);
    return texts ? HandedProjection(*texts) : Handed("");
}

// The turn, zoom or pan is over (released, let go, the focus gone, the
// wheel at rest): a box for its final position, if that cannot be drawn, at
// the next PageRun. Returns whether one was going on.
EMSCRIPTEN_KEEPALIVE int PageEndTurn()
{
    const bool turned = Page().Turn.End();
    const bool moved = Page().Hand.End();
    if (!turned && !moved)
        return 0;
    Page().Runs.EndTurn();
    return 1;
}

// Whether a turn, zoom or pan is going on (the address waits for its end).
EMSCRIPTEN_KEEPALIVE int PageTurning() { return Page().Turn.Turning() || Page().Hand.Active() ? 1 : 0; }

// Zooming and panning by hand, from the texts set; the four Scale texts come
// back tab-separated, or "" when the window cannot be held (the gesture stays
// where it is). Raster points and distances in raster pixels; milliseconds on
// the page's clock.
EMSCRIPTEN_KEEPALIVE int PageBeginPan() { return Page().Hand.BeginPan(Page().Texts) ? 1 : 0; }
EMSCRIPTEN_KEEPALIVE const char *PagePanTo(double across, double down)
{
    return HandedScale(Page().Hand.PanTo(across, down));
}
EMSCRIPTEN_KEEPALIVE int PageBeginPinch(double x, double y, double distance)
{
    return Page().Hand.BeginPinch(Page().Texts, {x, y}, distance) ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE const char *PagePinchTo(double x, double y, double distance)
{
    return HandedScale(Page().Hand.PinchTo({x, y}, distance));
}
EMSCRIPTEN_KEEPALIVE const char *PageZoom(double notches, double x, double y, double milliseconds)
{
    return HandedScale(Page().Hand.Notch(Page().Texts, notches, {x, y}, milliseconds));
}
// Whether a wheel's burst has rested long enough to end: 1, 0 not yet, -1
// when no zoom or pan is going on.
EMSCRIPTEN_KEEPALIVE int PageBurstOver(double milliseconds)
{
    if (!Page().Hand.Active())
        return -1;
    return Page().Hand.BurstOver(milliseconds) ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE double PageBurstRest() { return kWheelBurstEndMilliseconds; }
EMSCRIPTEN_KEEPALIVE const char *PageKeyZoom(int notches) { return HandedScale(Page().Hand.KeyZoom(Page().Texts, notches)); }
EMSCRIPTEN_KEEPALIVE const char *PageKeyPan(int across, int down)
{
    return HandedScale(Page().Hand.KeyPan(Page().Texts, across, down));
}
// Escape during a zoom or pan: the Scale texts it began with; it is over.
EMSCRIPTEN_KEEPALIVE const char *PageCancelView()
{
    const auto texts = Page().Hand.Cancel();
    if (texts)
        Page().Runs.EndTurn();
    return HandedScale(texts);
}

// A Start, an opened link or picture: where Home goes back to.
EMSCRIPTEN_KEEPALIVE void PageStarted() { Page().Steps.Started(Page().Texts); }
// Home: the texts set to the fourteen of the last Start (the formula as it
// is); 0, and nothing set, before the first.
EMSCRIPTEN_KEEPALIVE int PageHome()
{
    const auto home = Page().Steps.Home(Page().Texts);
    if (home)
        Page().Texts = *home;
    return home ? 1 : 0;
}

// The texts set, one by one, the formula last (for the fields, after a link
// or a picture set them).
EMSCRIPTEN_KEEPALIVE const char *PageText(int i)
{
    const std::string *entry = EntryText(i);
    return Handed(entry ? *entry : std::string());
}

// The formula a fresh program draws, and the line saying what a formula may use.
EMSCRIPTEN_KEEPALIVE const char *PageDefaultFormula() { return Handed(std::string(kDefaultFormula)); }
EMSCRIPTEN_KEEPALIVE const char *PageFormulaNames() { return Handed("Use " + std::string(kFormulaNames) + "."); }

// The address's fragment (without "#") for the picture on the canvas: the
// texts it was drawn from, as Save puts them in the file; "" before anything
// was drawn. A Start that fails while reading its texts leaves the canvas,
// and so the link, as they were.
EMSCRIPTEN_KEEPALIVE const char *PageLink()
{
    const auto &drawn = Page().DrawnFrom;
    return Handed(drawn ? EntryLinkFragment(*drawn) : std::string());
}

// Takes the texts from an address's fragment: "" when they were set, else why not.
EMSCRIPTEN_KEEPALIVE const char *PageOpenLink(const char *fragment, int length)
{
    return TakeTexts(ParseEntryLinkFragment, std::string_view(fragment, static_cast<std::size_t>(length)));
}

// Takes the texts from a picture file's bytes (name: what the box calls it):
// "" when they were set, else the box's text.
EMSCRIPTEN_KEEPALIVE const char *PageOpenPicture(const uint8_t *bytes, int length, const char *name, int nameLength)
{
    const char *error = TakeTexts(
        EntriesOfPicture, std::string_view(reinterpret_cast<const char *>(bytes), static_cast<std::size_t>(length)));
    if (*error == '\0')
        return error;
    return Handed(EntriesProblemText(std::string(name, static_cast<std::size_t>(nameLength)) + ": " + error));
}

// Before a file is read: the box's text when it is too large to hold a
// picture graph3d wrote, else "".
EMSCRIPTEN_KEEPALIVE const char *PagePictureSizeProblem(double bytes, const char *name, int nameLength)
{
    if (bytes <= static_cast<double>(kPictureFileLimit))
        return Handed("");
    return Handed(EntriesProblemText(std::string(name, static_cast<std::size_t>(nameLength)) + ": " + kPictureTooLarge));
}

// What the box calls a picture pasted from the clipboard, and its text when
// the clipboard holds none.
EMSCRIPTEN_KEEPALIVE const char *PagePastedName() { return Handed(kPastedPicture); }
EMSCRIPTEN_KEEPALIVE const char *PageNoPictureToPaste() { return Handed(EntriesProblemText(kNoPictureToPaste)); }

// Save Turn: the turn of the texts set as an animation file (gif: GIF, else
// APNG), as graph3d-render --turn makes it, from the texts of the dialog's
// Angle, Tilt, Frames and Frames a second. Every frame is drawn in this one
// call, without a pause: on a drawing of its own, so the view keeps its
// picture. Hands back the file's bytes (and PageHandedLength), or "" when no
// file was made; PageTurnMessage then says why, and after a file, which of
// its frames could not be drawn whole (or ""); PageTurnRefused, which
// setting could not be read (0 ... 3 in that order), or -1.
EMSCRIPTEN_KEEPALIVE const char *PageSaveTurn(const char *angle, int angleLength, const char *tilt, int tiltLength,
                                              const char *frames, int framesLength, const char *fps, int fpsLength,
                                              int gif)
{
    TPage &page = Page();
    page.TurnMessage.clear();
    page.TurnRefused = -1;
    const auto text = [](const char *at, int length) { return std::string_view(at, static_cast<std::size_t>(length)); };
    std::string problem;
    const auto angleRead = ReadTurnDegrees("Angle", text(angle, angleLength), problem);
    const auto tiltRead = angleRead ? ReadTurnDegrees("Tilt", text(tilt, tiltLength), problem) : std::nullopt;
    const auto framesRead = tiltRead ? ReadTurnFrames("Frames", text(frames, framesLength), problem) : std::nullopt;
    const auto fpsRead =
        framesRead ? ReadTurnFramesPerSecond("Frames a second", text(fps, fpsLength), problem) : std::nullopt;
    if (!fpsRead) {
        page.TurnMessage = BoxText(problem);
        page.TurnRefused = !angleRead ? 0 : !tiltRead ? 1 : !framesRead ? 2 : 3;
        return Handed("");
    }
    const TTurnSettings settings{*angleRead, *tiltRead, *framesRead, *fpsRead};
    TTurnMade made;
    if (!MakeTurn(page.Texts, settings, gif ? TTurnFormat::Gif : TTurnFormat::Apng, made)) {
        page.TurnMessage = "The animation could not be made.";
        return Handed("");
    }
    page.TurnMessage = BoxText(TurnFailuresText(made));
    // Moved, not copied: the file may run to megabytes.
    page.Text = std::move(made.Bytes);
    return page.Text.c_str();
}
EMSCRIPTEN_KEEPALIVE const char *PageTurnMessage() { return Handed(Page().TurnMessage); }
EMSCRIPTEN_KEEPALIVE int PageTurnRefused() { return Page().TurnRefused; }

// The browser's PNG of the canvas with the entries of the drawing on it put in
// (its bytes and PageHandedLength); the PNG as it was when there are none.
EMSCRIPTEN_KEEPALIVE const char *PagePngWithEntries(const uint8_t *png, int length)
{
    const std::string_view bytes(reinterpret_cast<const char *>(png), static_cast<std::size_t>(length));
    const auto &drawn = Page().DrawnFrom;
    const auto given = drawn ? PngWithEntries(bytes, EntryBlock(*drawn)) : std::nullopt;
    return Handed(given ? *given : std::string(bytes));
}

} // extern "C"
