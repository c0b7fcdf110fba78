/*
 * Builds the Polish text that says why the plug-in was not loaded and shows it in one host message
 * box. showLoadDiagnostics tests the reasons in a fixed order and returns after the first that
 * applies, so a later reason appears only when the earlier ones are absent. The describe functions
 * read what binding and the size checks left in host::moduleState; they clear the caller's text,
 * fill it and answer nonzero when there is something to show. They run no checks themselves, so a
 * mismatch list that was never filled reads as no mismatch.
 */
#include "diagnostics.h"

#include <algorithm>

#include "attach.h"
#include "host/host.h"
#include "host/mazovia.h"
#include "host/module_state.h"
#include "registration.h"

using namespace host::literals;

namespace plugin {

namespace {

// Arguments of host function 35802 before its format.
constexpr int32_t boxId = 15000;
constexpr int32_t boxStyle = 61441;    // 0xF001
constexpr int32_t boxColours = 28206;  // 0x6E2E

using Piece = host::FixedText<1023>;  // each piece is formatted within 1024 characters

// A finished text is passed as the argument of "%s", so a percent sign in it is not taken for a
// conversion.
template <class... Args>
void show(const char* format, Args... args) {
    host::formattedMessageBox(boxId, "STOP!!!", format, boxStyle, boxColours, args...);
}

// The module's file name comes from the system in the Windows code page; the boxes show
// Mazovia. The host converts only the other way.
decltype(host::ModuleState::modulePath) shownModuleName() {
    decltype(host::ModuleState::modulePath) name;
    name.assign(host::moduleState.moduleBaseName);
    // The conversion replaces byte for byte, so the name keeps its length and the work is done in
    // place.
    for (char* c = name.data(); *c != '\0'; ++c) *c = host::mazoviaOfWindows1250(*c);
    return name;
}

}  // namespace

int32_t describeMissingFunctions(DiagnosticText& text) {
    text.clear();
    const host::BindingMisses& misses = host::moduleState.bindingMisses;
    if (misses.missingCount == 0) return 0;

    host::FixedText<255> list;
    if (misses.missingCount == 1) {
        list.format("funkcję o numerze %hu"_mz, misses.missingOrdinals[0]);
    } else {
        // The text names at most eight ordinals, the room in sorted, while the full count is
        // returned: 11 missing give eight numbers and the answer 11.
        const int32_t shown = std::min<int32_t>(misses.missingCount, 8);
        uint16_t sorted[8];
        for (int32_t i = 0; i < shown; ++i) {  // insertion into ascending order
            int32_t j = i;
            // Larger numbers move one place right: after 512 and 498 the array holds 498, 512, and
            // 505 then moves only 512.
            for (; j > 0 && sorted[j - 1] > misses.missingOrdinals[i]; --j) sorted[j] = sorted[j - 1];
            sorted[j] = misses.missingOrdinals[i];
        }
        list.assign("funkcje o numerach");
        for (int32_t i = 0; i < shown; ++i) list.append(" %hu,", sorted[i]);
        list.dropLast();
    }
    text.format("Wtyczka \"%s\" potrzebuje zaimportować\n%s z modułu głównego,\n"
                "jednak moduł główny %s nie posiada. Aby naprawić tę sytuację\n"
                "zainstaluj aktualizację programu oraz wtyczki.\n\n"
                "WTYCZKA NIE ZOSTANIE ZAŁADOWANA!!!\n"_mz,
                displayName, list.c_str(), misses.missingCount == 1 ? "jej" : "ich");
    return misses.missingCount;
}

int32_t describeSizeMismatches(DiagnosticText& text) {
    text.clear();
    const host::SizeMismatchList& mismatches = host::moduleState.recordSizes.mismatches;
    if (!mismatches.first) return 0;

    const auto moduleName = shownModuleName();
    Piece piece;
    piece.format("Rozmiary rekordów niektórych tabel nie zgadzają się\n"
                 "między programem a wtyczką '%s' (moduł '%s'):\n\n"
                 "\x01tl18l33\x01TABELA\tWE WTYCZCE\tW PROGRAMIE\n"_mz,
                 displayName, moduleName.c_str());
    text.append("%s", piece.c_str());
    for (const host::TableSizeCheck* e = mismatches.first; e; e = e->next) {
        host::FixedText<15> found;
        // The checks record 0 for a table that did not open; "brak" (none) stands in for the size.
        if (e->foundSize == 0) found.assign("brak");
        else found.format("%d", e->foundSize);
        piece.format("\x01tp25p40\x01%s\t%d\t%s\n", e->name, e->expectedSize, found.c_str());
        text.append("%s", piece.c_str());
    }
    piece.format("\nModuł \x02%s\x01\nNIE zostanie załadowany!"_mz, moduleName.c_str());
    text.append("%s", piece.c_str());
    return -1;
}

void showLoadDiagnostics() {
    const host::ModuleState& m = host::moduleState;
    if (m.hostCallback) HOST_CALL_THROUGH(hostCallbackOrdinal, "hostCallback", m.hostCallback, int32_t{1}, int32_t{-1});
    // Without its message box the diagnostics have nothing to show with.
    if (!host::isBound(host::Slot::formattedMessageBox)) return;

    DiagnosticText text;
    // Read once into a local, because the mask is volatile and the number shown must be the one
    // tested.
    if (const uint32_t features = missingHostFeatures(); features != 0) {
        text.format("Program nie obsługuje cech 0x%08X,\nktóre są niezbędne dla modułu '%s'."_mz,
                    features, displayName);
        show("%s", text.c_str());
        return;
    }
    // Comes before the host calls below: past this test no binding is recorded as missing.
    if (describeMissingFunctions(text) != 0) {
        show("%s", text.c_str());
        return;
    }
    if (describeSizeMismatches(text) != 0) {
        show("%s", text.c_str());
        return;
    }
    if (host::checkPluginModule(m.ownModule, text.data(),
                                static_cast<int32_t>(DiagnosticText::bufferSize())) != 0) {
        text.terminate();
        show("%s", text.c_str());
        return;
    }
    const auto moduleName = shownModuleName();
    // Listed mismatches and a refused module have already returned, so this mainly catches another
    // interface version, or record sizes first compared in this call.
    if (checkHostVersion() != 0) {
        show("Moduł \"%s\" i program występują w różnych wersjach!\n\n"
             "Został zakualizowany tylko program albo tylko moduł,\n"
             "a nie oba jednocześnie! Aby naprawić tę sytuację\n"
             "zainstaluj aktualizację programu wraz z modułem \"%s\".\n\n"
             "MODUŁ NIE ZOSTANIE ZAŁADOWANY!!!\n"_mz,
             moduleName.c_str(), moduleName.c_str());
        return;
    }
    show("Moduł \"%s\" nie został poprawnie zainicjowany,\nwięc NIE BĘDZIE AKTYWNY!"_mz,
         moduleName.c_str());
}

}  // namespace plugin
