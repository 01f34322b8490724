// A clipboard manager for the window tests, as a desktop runs one: when the
// clipboard's owner asks it to (ICCCM: converting CLIPBOARD_MANAGER to
// SAVE_TARGETS) it takes the clipboard's PNG, then owns the clipboard and
// serves that PNG to whoever asks. Says "ready" once it is the manager, and
// "saved N bytes" or "refused" when an owner hands over. Runs until killed.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

void Reply(Display *d, const XSelectionRequestEvent *r, Atom property)
{
    XEvent e;
    std::memset(&e, 0, sizeof e);
    e.xselection.type = SelectionNotify;
    e.xselection.requestor = r->requestor;
    e.xselection.selection = r->selection;
    e.xselection.target = r->target;
    e.xselection.property = property;
    e.xselection.time = r->time;
    XSendEvent(d, r->requestor, False, NoEventMask, &e);
    XFlush(d);
}

} // namespace

int main()
{
    Display *d = XOpenDisplay(nullptr);
    if (d == nullptr)
        return 2;
    const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    const Atom manager = XInternAtom(d, "CLIPBOARD_MANAGER", False);
    const Atom saveTargets = XInternAtom(d, "SAVE_TARGETS", False);
    const Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
    const Atom targets = XInternAtom(d, "TARGETS", False);
    const Atom png = XInternAtom(d, "image/png", False);
    const Atom kept = XInternAtom(d, "GRAPH3D_TEST_KEPT", False);
    XSetSelectionOwner(d, manager, w, CurrentTime);
    if (XGetSelectionOwner(d, manager) != w)
        return 2;
    std::printf("ready\n");
    std::fflush(stdout);

    XSelectionRequestEvent handover{};
    bool handing = false;
    std::vector<unsigned char> data;
    for (;;) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == SelectionRequest) {
            const XSelectionRequestEvent *r = &e.xselectionrequest;
            if (r->selection == manager && r->target == saveTargets) {
                handover = *r;
                handing = true;
                XConvertSelection(d, clipboard, png, kept, w, r->time);
            } else if (r->selection == clipboard && !data.empty() && r->target == targets) {
                const Atom offered[2] = {targets, png};
                XChangeProperty(d, r->requestor, r->property, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char *>(offered), 2);
                Reply(d, r, r->property);
            } else if (r->selection == clipboard && !data.empty() && r->target == png) {
                XChangeProperty(d, r->requestor, r->property, png, 8, PropModeReplace, data.data(),
                                static_cast<int>(data.size()));
                Reply(d, r, r->property);
            } else {
                Reply(d, r, None);
            }
        } else if (e.type == SelectionNotify && handing) {
            handing = false;
            Atom type = None;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char *value = nullptr;
            if (e.xselection.property == kept &&
                XGetWindowProperty(d, w, kept, 0, LONG_MAX / 4, True, AnyPropertyType, &type, &format, &count,
                                   &after, &value) == Success &&
                type == png && format == 8 && count > 0) {
                data.assign(value, value + count);
                XSetSelectionOwner(d, clipboard, w, CurrentTime);
                /* The owner learns that its clipboard is kept from a property
                 * set on its window. */
                XChangeProperty(d, handover.requestor, handover.property, XA_ATOM, 32, PropModeReplace, nullptr, 0);
                Reply(d, &handover, handover.property);
                std::printf("saved %zu bytes\n", data.size());
            } else {
                Reply(d, &handover, None);
                std::printf("refused\n");
            }
            if (value != nullptr)
                XFree(value);
            std::fflush(stdout);
        }
    }
}
