#include <windows.h>

#include <new>

#include "host/run/host_error.h"
#include "tools/kxhost/output_ledger.h"
#include "tools/kxhost/system_files.h"
#include "tools/kxhost/system_reason.h"
#include "tools/kxhost/windows_text.h"

namespace kx::tool {
namespace {

HANDLE ledgerMapping = nullptr;  // one shared ledger per process: main's

}  // namespace

// A mapping backed by the paging file: a child process started later opens the same memory
// through the handle it inherits.
SharedOutputLedger::SharedOutputLedger() {
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
    HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, &inherited, PAGE_READWRITE, 0,
                                        sizeof(OutputLedger), nullptr);
    void* memory = mapping != nullptr
                       ? MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(OutputLedger))
                       : nullptr;
    if (memory == nullptr) {
        const int error = errnoOf(GetLastError());
        if (mapping != nullptr) {
            CloseHandle(mapping);
        }
        throw host::HostError("cannot share memory with a child process: " + systemReason(error));
    }
    ledgerMapping = mapping;
    ledger_ = new (memory) OutputLedger(thisProcess());
}

SharedOutputLedger::~SharedOutputLedger() {
    ledger_->~OutputLedger();
    UnmapViewOfFile(ledger_);
    CloseHandle(ledgerMapping);
    ledgerMapping = nullptr;
}

}  // namespace kx::tool
