#pragma once
// Hand driving (hostsim --keys -): what the host puts on the screen is drawn on standard
// output, and the keys that a step does not give are read from standard input, one a line.
// A key that the open dialog or service cannot take is named and asked for again; at the
// end of the input nothing more is queued, and the step's script error follows as in a
// scripted run.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace sim {

// Why the open dialog or service cannot take a key (a known key); empty when it can.
using KeyRefusal = std::function<std::string(const std::string& key)>;

// Turns hand driving on for the run; the console then reads and writes UTF-8.
void startHandDriving();
bool handDriven();

// Shows a screen that takes no key: a message box, the start of a step.
void showScreen(const std::vector<std::string>& screen);

// What the open dialog or service shows, drawn when it is needed.
using Screen = std::function<std::vector<std::string>()>;

// The keys typed since the last call, in order.
std::vector<std::string> takeTypedKeys();

// When the input queue is empty in a hand-driven run: shows the screen and asks for keys
// until one is taken, which is queued. Does nothing otherwise.
void askForKey(const Screen& screen, const KeyRefusal& refusal);

}  // namespace sim
