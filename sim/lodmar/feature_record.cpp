#include "feature_record.h"

#include <windows.h>

#include <cstring>
#include <utility>

namespace sim {

namespace {

IMAGE_NT_HEADERS* headersOf(void* module) {
    auto* base = static_cast<unsigned char*>(module);
    auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
    return reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
}

void writeProtected(DWORD* at, DWORD value) {
    DWORD old;
    VirtualProtect(at, sizeof *at, PAGE_READWRITE, &old);
    *at = value;
    VirtualProtect(at, sizeof *at, old, &old);
}

std::vector<std::pair<DWORD*, DWORD>> hidden;  // entry and its original address

}  // namespace

void hideOwnExports(const std::vector<uint16_t>& ordinals) {
    for (auto& [entry, original] : hidden) writeProtected(entry, original);
    hidden.clear();

    HMODULE self = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                           GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&hideOwnExports), &self);
    auto* base = reinterpret_cast<unsigned char*>(self);
    const auto& dir = headersOf(self)->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    auto* exports = reinterpret_cast<IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
    auto* functions = reinterpret_cast<DWORD*>(base + exports->AddressOfFunctions);
    for (uint16_t ordinal : ordinals) {
        const DWORD index = ordinal - exports->Base;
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
        for (DWORD at = 4; at + sizeof name <= size; ++at) {
            if (std::memcmp(start + at, name, sizeof name) == 0) {
                std::memcpy(start + at - 4, &mask, sizeof mask);
                return true;
            }
        }
    }
    return false;
}

}  // namespace sim
