#pragma once
// What a scan of a report run did.
namespace exporting {

enum class ScanResult {
    done,
    outOfMemory,  // every list released; the run must not report its files
};

}  // namespace exporting
