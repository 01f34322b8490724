#pragma once
// The one place where failures reach the user.

#include "Arith.h"
#include "Messages.h"

#include <functional>
#include <string>

class QMessageBox;
class QString;
class QWidget;

// Shows the error box: the critical icon, an OK button, the application's title
// as caption and the message with its final "." (BoxText). Returns when the
// user has closed it. The box belongs to owner's window (it cannot be lost
// behind it or minimised apart from it) but is placed as a box of its own is.
void ShowErrorBox(const std::string &message, QWidget *owner = nullptr);

// Shows a box that says a thing the user asked for could not be done (a file
// that cannot be written): the warning icon, an OK button, the application's
// title as caption. The program goes on.
void ShowProblemBox(const QString &text, QWidget *owner);

// Where error boxes go. By default each is shown and waited on; a sink set here
// (a test's) gets the finished box instead, reads what it likes and stands for
// the user's OK. An empty sink restores the real box.
using TErrorBoxSink = std::function<void(QMessageBox &box)>;
void SetErrorBoxSink(TErrorBoxSink sink);

// Runs an event handler; a failure abandons the rest of it and shows the error
// box. What the handler changed before the failure stays.
template <class Handler>
void RunHandler(Handler &&handler, QWidget *owner)
{
    try {
        handler();
    } catch (const EMathError &failure) {
        ShowErrorBox(failure.what(), owner);
    }
}
