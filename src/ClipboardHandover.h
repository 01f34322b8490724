#pragma once
// Before the program ends at once (Exit), what it put on the clipboard is
// handed to the desktop's clipboard manager, as the application object's
// teardown would have done: on X11 the clipboard's content lives in the program
// that owns it, and would be gone with it.

// Asks the X11 clipboard manager, if one runs and this program owns the
// clipboard, to take the clipboard's content (ICCCM's SAVE_TARGETS), and waits
// until it has, at most timeoutMs; only the manager's requests are answered
// meanwhile, no user input. Does nothing off X11. Returns whether a manager
// took it.
bool HandClipboardOver(int timeoutMs = 3000);
