#pragma once
// The one message that explains why the host refused the plug-in.
#include <cstdint>

#include "host/fixed_text.h"

namespace plugin {

using DiagnosticText = host::FixedText<3071>;  // 3072 bytes with the terminator

// missingCount; when nonzero the text names the missing ordinals.
int32_t describeMissingFunctions(DiagnosticText& text);
// 0 and an empty text without mismatches; -1 with the table of mismatching record sizes.
int32_t describeSizeMismatches(DiagnosticText& text);
// Shows one message box for the first reason that applies.
void showLoadDiagnostics();

}  // namespace plugin
