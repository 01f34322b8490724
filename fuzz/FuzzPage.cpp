// The page's entry layer with any bytes: texts of any length and encoding set
// into the fields, read for the hint, the tooltip and a paste, turned by any
// drag or step, and now and then a Start or a turn position drawn, a turn
// ended, the drawing warmed up; an address's fragment and a picture file's
// bytes read for their entries, a PNG given them; a short turn saved from
// settings of any bytes. Nothing crashes, every text handed back has the
// length the layer says, and Save Turn gives a file or says which setting
// it could not read. Built with the host's compiler
// (web/host/emscripten.h); what the page's script does is stood in for here.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" {
int PageHandedLength();
void PageSetText(int i, const char *text, int length);
void PageAsk(int turn);
int PageEndTurn();
int PageTurning();
void PageRun();
int PageRunning();
void PageWarmUp(int asStart);
const char *PageText(int i);
const char *PageLink();
const char *PageOpenLink(const char *fragment, int length);
const char *PageOpenPicture(const uint8_t *bytes, int length, const char *name, int nameLength);
const char *PagePictureSizeProblem(double bytes, const char *name, int nameLength);
const char *PagePngWithEntries(const uint8_t *png, int length);
void PageSetFrameInterval(double milliseconds);
const char *PageHint(const char *text, int length);
const char *PageShownText(const char *text, int length);
const char *PagePasted(const char *text, int length);
const char *PageFieldName(int i);
int PageBeginDrag();
const char *PageDragTo(int across, int down);
const char *PageCancelTurn();
const char *PageStep(int across, int down);
const char *PageSaveTurn(const char *angle, int angleLength, const char *tilt, int tiltLength, const char *frames,
                         int framesLength, const char *fps, int fpsLength, int gif);
const char *PageTurnMessage();
int PageTurnRefused();

// The page's script, stood in for.
void PagePaintRectangle(const uint8_t *, int, int, int, int) {}
void PageShowView() {}
void PageShowBox(const char *text, int length)
{
    volatile unsigned sum = 0;
    for (int k = 0; k < length; ++k)
        sum = sum + static_cast<unsigned char>(text[k]);
}
double emscripten_get_now() { return 0; }
void emscripten_sleep(unsigned int) {}
}

namespace {

// A handed-back text is readable for the length the layer gives.
void Check(const char *text)
{
    const int length = PageHandedLength();
    if (!text || length < 0)
        std::abort();
    volatile unsigned sum = 0;
    for (int k = 0; k < length; ++k)
        sum = sum + static_cast<unsigned char>(text[k]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    PageSetFrameInterval(1e9); // no pause: the stand-in sleeps not at all
    std::size_t at = 0;
    while (at + 3 <= size) {
        const uint8_t op = data[at], a = data[at + 1], b = data[at + 2];
        at += 3;
        const std::size_t length = std::min<std::size_t>(b, size - at);
        const char *text = reinterpret_cast<const char *>(data + at);
        switch (op % 11) {
        case 0:
            PageSetText(a % 16 - 1, text, static_cast<int>(length)); // -1 and 14, 15 are no field
            at += length;
            break;
        case 1:
        case 2:
        case 3: { // what the page asks of a field's text
            using TReading = const char *(*)(const char *, int);
            static constexpr TReading kReadings[] = {PageHint, PageShownText, PagePasted};
            Check(kReadings[op % 11 - 1](text, static_cast<int>(length)));
            at += length;
            break;
        }
        case 4: // a drag: its start, a position, and now and then Escape
            if (PageBeginDrag() && !PageTurning())
                std::abort();
            Check(PageDragTo(static_cast<int8_t>(a) * 37, static_cast<int8_t>(b) * 11));
            if (b % 5 == 0)
                Check(PageCancelTurn());
            break;
        case 5:
            Check(PageStep(static_cast<int8_t>(a), static_cast<int8_t>(b)));
            break;
        case 6:
            Check(PageFieldName(a % 16 - 1));
            break;
        case 8: // an address's fragment, then the link for the texts it set
            Check(PageOpenLink(text, static_cast<int>(length)));
            Check(PageLink());
            Check(PageText(a % 16 - 1));
            at += length;
            break;
        case 9: // a picture file's bytes, or a browser's PNG to put the entries in
        {
            // The picture's name: its first few bytes.
            const int name = static_cast<int>(std::min<std::size_t>(b % 7, length));
            Check(a % 2 ? PageOpenPicture(data + at, static_cast<int>(length), text, name)
                        : PagePngWithEntries(data + at, static_cast<int>(length)));
            Check(PagePictureSizeProblem(static_cast<double>(a) * (1 << 20), text, name));
        }
            at += length;
            break;
        case 10: { // Save Turn, the text cut into its four settings; Frames one byte at most, so 9 frames at most
            const std::size_t tilt = std::min<std::size_t>(a % 8, length);
            const std::size_t frames = std::min<std::size_t>(tilt + a / 32, length);
            const std::size_t fps = std::min<std::size_t>(frames + 1, length);
            const auto part = [&](std::size_t from, std::size_t to) { return static_cast<int>(to - from); };
            const bool gif = b % 2 != 0;
            const char *file = PageSaveTurn(text, part(0, tilt), text + tilt, part(tilt, frames), text + frames,
                                            part(frames, fps), text + fps, part(fps, length), gif ? 1 : 0);
            Check(file);
            const int size = PageHandedLength();
            const char *signature = gif ? "GIF89a" : "\x89PNG\r\n\x1a\n";
            if (size > 0 && (static_cast<std::size_t>(size) < std::strlen(signature) ||
                             std::memcmp(file, signature, std::strlen(signature)) != 0))
                std::abort();
            // A file, or a setting refused and the box's text saying why.
            const int refused = PageTurnRefused();
            if ((size > 0) == (refused >= 0) || refused > 3)
                std::abort();
            Check(PageTurnMessage());
            if (size == 0 && PageHandedLength() == 0)
                std::abort();
            at += length;
            break;
        }
        default:
            // Now and then a drawing of the texts as they stand: a Start, a
            // turn position, a turn's end; the queue is never left running.
            if (a % 4 == 0) {
                PageAsk(b % 2);
                if (b % 3 == 0 && PageEndTurn() != 0 && PageTurning())
                    std::abort(); // ended is ended
                PageRun();
                if (PageRunning())
                    std::abort();
            } else if (a % 64 == 1) {
                PageWarmUp(a & 64);
            }
        }
    }
    return 0;
}
