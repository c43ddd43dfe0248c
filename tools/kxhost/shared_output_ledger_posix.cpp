#include <cerrno>
#include <new>
#include <sys/mman.h>

#include "host/run/host_error.h"
#include "tools/kxhost/output_ledger.h"
#include "tools/kxhost/system_files.h"
#include "tools/kxhost/system_reason.h"

namespace kx::tool {

SharedOutputLedger::SharedOutputLedger() {
    void* memory = mmap(nullptr, sizeof(OutputLedger), PROT_READ | PROT_WRITE,
                        MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) {
        throw host::HostError("cannot share memory with a child process: " + systemReason(errno));
    }
    ledger_ = new (memory) OutputLedger(thisProcess());
}

SharedOutputLedger::~SharedOutputLedger() {
    ledger_->~OutputLedger();
    munmap(ledger_, sizeof(OutputLedger));
}

}  // namespace kx::tool
