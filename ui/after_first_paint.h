#pragma once

#include <functional>

class QWidget;

namespace tarvo
{

// Runs action once the window has been painted for the first time (after that paint has
// returned to the event loop), so start-up work the user does not watch happen stays off
// the path to a visible window: on two cores a tool probe or the network stack's first
// use took the processor from the first paint. A window nobody has shown by the time the
// event loop first runs has nothing to wait for and runs it then; one shown but not
// painted (minimised at start) runs it after longestWaitMs. The action is dropped with
// the window.
void runAfterFirstPaint(QWidget* window, std::function<void()> action, int longestWaitMs = 1000);

} // namespace tarvo
