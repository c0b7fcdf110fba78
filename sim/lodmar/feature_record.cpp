/*
 * Patches loaded PE images in memory: it zeroes entries in this module's own export table, writes
 * a mask in front of a name in a given module's data, and redirects import slots. Tables are
 * reached by adding relative addresses from the headers to the module's base. Export and import
 * changes go through writeProtected and are kept with their originals in two lists, from which
 * hideOwnExports and restoreImports undo them; the mask's former value is not kept.
 */
#include "feature_record.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace sim {

namespace {

IMAGE_NT_HEADERS* headersOf(void* module) {
    auto* base = static_cast<unsigned char*>(module);
    auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
    return reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
}

// The entry may lie in a read-only page, so the page is opened for this one store and then gets
// its former protection back. The second call also needs a place for the old value, or
// VirtualProtect fails.
void writeProtected(DWORD* at, DWORD value) {
    DWORD old;
    VirtualProtect(at, sizeof *at, PAGE_READWRITE, &old);
    *at = value;
    VirtualProtect(at, sizeof *at, old, &old);
}

std::vector<std::pair<DWORD*, DWORD>> hidden;  // entry and its original address

// The imports led through the host: module, import slot, where it led before.
struct ImportPatch {
    void* module;
    DWORD* slot;
    DWORD original;
};
std::vector<ImportPatch> importPatches;

}  // namespace

void hideOwnExports(const std::vector<uint16_t>& ordinals) {
    // Undone before anything new is recorded, so that the values saved below are the real entries
    // and not zeros from the previous call.
    for (auto& [entry, original] : hidden) writeProtected(entry, original);
    hidden.clear();

    HMODULE self = nullptr;
    // Looks the module up by an address inside it, whatever its file is called; with the count
    // unchanged there is no handle to free.
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                           GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&hideOwnExports), &self);
    auto* base = reinterpret_cast<unsigned char*>(self);
    const auto& dir = headersOf(self)->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    auto* exports = reinterpret_cast<IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
    auto* functions = reinterpret_cast<DWORD*>(base + exports->AddressOfFunctions);
    for (uint16_t ordinal : ordinals) {
        const DWORD index = ordinal - exports->Base;
        // Ordinals count from Base: with Base 100, ordinal 105 is entry 5. One below Base would
        // wrap to a huge index, so both ends are checked.
        if (ordinal < exports->Base || index >= exports->NumberOfFunctions) continue;
        hidden.emplace_back(&functions[index], functions[index]);
        writeProtected(&functions[index], 0);
    }
}

bool writeFeatureMask(void* module, uint32_t mask) {
    static constexpr char name[] = "LODMAR";  // with its zero byte
    auto* base = static_cast<unsigned char*>(module);
    IMAGE_NT_HEADERS* nt = headersOf(module);
    IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
    for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section) {
        if (!(section->Characteristics & IMAGE_SCN_MEM_WRITE)) continue;
        unsigned char* start = base + section->VirtualAddress;
        const DWORD size = section->Misc.VirtualSize;
        // Starts at 4 because the mask sits in the four bytes before the name, and moves bytewise,
        // assuming no alignment. The first match wins.
        for (DWORD at = 4; at + sizeof name <= size; ++at) {
            if (std::memcmp(start + at, name, sizeof name) == 0) {
                std::memcpy(start + at - 4, &mask, sizeof mask);
                return true;
            }
        }
    }
    return false;
}

void* replaceImport(void* module, const char* dll, const char* function, void* replacement) {
    auto* base = static_cast<unsigned char*>(module);
    const auto& dir = headersOf(module)->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (dir.VirtualAddress == 0) return nullptr;
    for (auto* entry = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); entry->Name; ++entry) {
        if (_stricmp(reinterpret_cast<const char*>(base + entry->Name), dll) != 0) continue;
        // The loader overwrites FirstThunk with addresses, while OriginalFirstThunk keeps the
        // names; both are walked in step, so a name's position gives its slot.
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + (entry->OriginalFirstThunk ? entry->OriginalFirstThunk
                                                                                            : entry->FirstThunk));
        auto* bound = reinterpret_cast<IMAGE_THUNK_DATA*>(base + entry->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++bound) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            const auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) != 0) continue;
            auto* slot = reinterpret_cast<DWORD*>(&bound->u1.Function);
            // A slot already led here keeps its first original: never the host's own function.
            auto patch = std::find_if(importPatches.begin(), importPatches.end(),
                                      [&](const ImportPatch& p) { return p.slot == slot; });
            // Recorded before the store below, while the slot still holds its original address.
            if (patch == importPatches.end())
                patch = importPatches.insert(importPatches.end(), {module, slot, *slot});
            writeProtected(slot, reinterpret_cast<DWORD>(replacement));
            return reinterpret_cast<void*>(patch->original);
        }
    }
    return nullptr;
}

void restoreImports(void* module) {
    for (auto it = importPatches.begin(); it != importPatches.end();) {
        if (it->module != module) {
            ++it;
            continue;
        }
        // Writes into the module itself, so it must still be mapped here.
        writeProtected(it->slot, it->original);
        it = importPatches.erase(it);
    }
}

}  // namespace sim
