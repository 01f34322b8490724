#include "ClipboardHandover.h"

#if GRAPH3D_XCB
#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QClipboard>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

xcb_atom_t Atom(xcb_connection_t *c, const char *name)
{
    const auto cookie = xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name);
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(xcb_intern_atom_reply(c, cookie, nullptr),
                                                                                &std::free);
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// Sees the manager's answer go by; Qt's own handling of the events is untouched.
class TSelectionNotifyWatch : public QAbstractNativeEventFilter {
public:
    TSelectionNotifyWatch(xcb_window_t requestor, xcb_atom_t selection, QEventLoop &loop)
        : FRequestor(requestor), FSelection(selection), FLoop(loop)
    {
    }
    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if ((event->response_type & 0x7f) == XCB_SELECTION_NOTIFY) {
            const auto *notify = static_cast<const xcb_selection_notify_event_t *>(message);
            if (notify->requestor == FRequestor && notify->selection == FSelection) {
                Taken = notify->property != XCB_ATOM_NONE;
                FLoop.quit();
            }
        }
        return false;
    }
    bool Taken = false;

private:
    xcb_window_t FRequestor;
    xcb_atom_t FSelection;
    QEventLoop &FLoop;
};

} // namespace

bool HandClipboardOver(int timeoutMs)
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !QGuiApplication::clipboard()->ownsClipboard())
        return false;
    xcb_connection_t *c = x11->connection();
    const xcb_atom_t manager = Atom(c, "CLIPBOARD_MANAGER");
    const xcb_atom_t saveTargets = Atom(c, "SAVE_TARGETS");
    const xcb_atom_t property = Atom(c, "GRAPH3D_SAVE_TARGETS");
    if (manager == XCB_ATOM_NONE || saveTargets == XCB_ATOM_NONE || property == XCB_ATOM_NONE)
        return false;
    const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, manager), nullptr), &std::free);
    if (!owner || owner->owner == XCB_WINDOW_NONE)
        return false; // no manager: nothing can keep the clipboard
    // The answer goes to a window of ours: a small one of its own, never shown.
    QWindow requestor;
    requestor.create();
    const auto window = static_cast<xcb_window_t>(requestor.winId());
    QEventLoop loop;
    TSelectionNotifyWatch watch(window, manager, loop);
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    dispatcher->installNativeEventFilter(&watch);
    xcb_convert_selection(c, window, manager, saveTargets, property, XCB_CURRENT_TIME);
    xcb_flush(c);
    // The manager now asks the clipboard's owner (Qt, in this loop) for each
    // of its formats, then answers; a manager that never does is given up on.
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    dispatcher->removeNativeEventFilter(&watch);
    return watch.Taken;
}
#else
// A Qt built without its xcb platform never talks to an X server: there is no
// X11 clipboard manager to ask, and the X connection's library is not linked.
bool HandClipboardOver(int)
{
    return false;
}
#endif
