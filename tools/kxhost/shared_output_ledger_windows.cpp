#include <windows.h>

#include <cwchar>
#include <iterator>
#include <new>

#include "host/run/host_error.h"
#include "tools/kxhost/output_ledger.h"
#include "tools/kxhost/system_files.h"
#include "tools/kxhost/system_reason.h"
#include "tools/kxhost/windows_text.h"

namespace kx::tool {
namespace {

// The children of the process that made the ledger find its inherited handle here.
constexpr const wchar_t* LedgerVariable = L"KXHOST_OUTPUT_LEDGER";

HANDLE ledgerMapping = nullptr;  // one shared ledger per process: main's
bool ledgerMade = false;         // here, rather than in the parent

HANDLE inheritedMapping() noexcept {
    wchar_t text[24] = {};
    const DWORD length = GetEnvironmentVariableW(LedgerVariable, text, std::size(text));
    if (length == 0 || length >= std::size(text)) {
        return nullptr;
    }
    return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(std::wcstoul(text, nullptr, 10)));
}

}  // namespace

// A mapping backed by the paging file: a child that this process starts later (this program
// started again, see runIsolated) maps the same memory through the handle it inherits.
SharedOutputLedger::SharedOutputLedger() {
    HANDLE mapping = inheritedMapping();
    ledgerMade = mapping == nullptr;
    if (ledgerMade) {
        SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
        mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, &inherited, PAGE_READWRITE, 0,
                                     sizeof(OutputLedger), nullptr);
    }
    void* memory = mapping != nullptr
                       ? MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(OutputLedger))
                       : nullptr;
    if (memory == nullptr) {
        const int error = errnoOf(GetLastError());
        if (mapping != nullptr && ledgerMade) {
            CloseHandle(mapping);
        }
        throw host::HostError("cannot share memory with a child process: " + systemReason(error));
    }
    ledgerMapping = mapping;
    if (ledgerMade) {
        ledger_ = new (memory) OutputLedger(thisProcess());
        wchar_t text[24];
        std::swprintf(text, std::size(text), L"%lu",
                      static_cast<unsigned long>(reinterpret_cast<uintptr_t>(mapping)));
        SetEnvironmentVariableW(LedgerVariable, text);
    } else {
        ledger_ = static_cast<OutputLedger*>(memory);
        // Whatever this child starts makes a ledger of its own.
        SetEnvironmentVariableW(LedgerVariable, nullptr);
    }
}

SharedOutputLedger::~SharedOutputLedger() {
    if (ledgerMade) {
        SetEnvironmentVariableW(LedgerVariable, nullptr);
        ledger_->~OutputLedger();
    }
    UnmapViewOfFile(ledger_);
    CloseHandle(ledgerMapping);
    ledgerMapping = nullptr;
}

}  // namespace kx::tool
