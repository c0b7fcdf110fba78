// Message boxes: recorded and answered at once; they take no key. A person sees them drawn.
#include "codepage.h"
#include "dialog_screen.h"
#include "interactive.h"
#include "services.h"
#include "world.h"

namespace sim {

namespace {

// STYLE: the box's style as 52028 is given it; the other boxes have none (null).
void recordBox(int via, const char* title, const char* text, const nlohmann::ordered_json& style = nullptr) {
    World& w = world();
    const auto screen = drawMessageBox(title ? mazoviaToUtf8(title) : "", text ? mazoviaToUtf8(text) : "");
    w.transcript.write({{"event", "messageBox"}, {"via", via}, {"title", hostText(title)}, {"text", hostText(text)},
                        {"screen", screen}, {"style", style}});
    if (handDriven()) showScreen(screen);
}

}  // namespace

// 52028: message box with a title; the text is text, never a format.
void Service<52028>::call(const char* title, const char* text, int32_t style) {
    recordBox(52028, title, text, style);
}

// 52030: message of one text.
void Service<52030>::call(const char* text) { recordBox(52030, nullptr, text); }

void formattedMessageBox(const char* title, const char* text) { recordBox(35802, title, text); }

}  // namespace sim
