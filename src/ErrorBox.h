#pragma once
// The one place where failures reach the user.

#include "Arith.h"

#include <string>

// Shows the error box: the critical icon, an OK button, the application's title
// as caption and the message with its final "." (BoxText). Returns when the
// user has closed it.
void ShowErrorBox(const std::string &message);

// Runs an event handler; a failure abandons the rest of it and shows the error
// box. What the handler changed before the failure stays.
template <class Handler>
void RunHandler(Handler &&handler)
{
    try {
        handler();
    } catch (const EMathError &failure) {
        ShowErrorBox(failure.what());
    }
}
