// The modal message box: a titled panel with one or more lines of text and a
// row of one to three buttons. It runs a Gui and an event loop of its own, so
// nothing else in the window reacts while it is open, and on return it puts
// back exactly the pixels it covered.
#pragma once
#include <cstdint>
#include <string>

// The button set, by code; buttons listed left to right.
enum MessageBoxButtons : int32_t {
    ButtonsOk = 1,                // "OK"
    ButtonsYesNo = 2,             // "Yes", "No"
    ButtonsCancelRetryIgnore = 3, // "Cancel", "Retry", "Ignore"
    ButtonsYesCancel = 4,         // "Yes", "Cancel"
    ButtonsRetryCancel = 5,       // "Retry", "Cancel"
    ButtonsYesNoCancel = 6,       // "Yes", "No", "Cancel"
};  // a code below 1 is taken as 1, one above 6 as 6

// The answer: the button that was clicked, or NotShown.
enum MessageBoxResult : int32_t {
    NotShown = 0,  // the box could not be shown (out of memory)
    ResultOk = 1,
    ResultCancel = 2,
    ResultRetry = 3,
    ResultIgnore = 4,
    ResultYes = 5,
    ResultNo = 6,
};

int32_t messageBox(int32_t x, int32_t y, const std::string& message, const std::string& title,
                   int32_t buttons);
// Shows the box with its top-left at (x, y) and blocks until one of its
// buttons is clicked; answers that button's MessageBoxResult. message lines
// are separated by "|" (tabs become spaces). The box is max(340, 8 x longest
// line + 16) wide and (lines + 1) x cellHeight + 62 high; the window's close
// button does nothing while it is open. Enter answers as the first button, Esc
// as the last. Needs an open screen; answers
// NotShown, having drawn nothing, when memory runs out.
