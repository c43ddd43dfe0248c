// A library that answers true to every pin question, on both interfaces: a host that asks
// until the answer is false would ask for ever. It answers nothing else.
#include <new>

#include "common/boundary.h"
#include "common/host_callback.h"
#include "common/module_properties.h"
#include "single_part/interface_codes.h"
#include "single_part/module_record.h"
#include "split/interface_codes.h"
#include "split/process_record.h"

namespace kx {
namespace {

int32_t KX_ENTRY KX_CDECL dispatchSinglePart(ModuleRecord* record, int32_t opcode, int32_t /*a*/,
                                             int32_t /*b*/, intptr_t /*p*/, float /*f*/) noexcept {
    if (opcode == ModuleOpcode::Close) {
        delete record;
        return 1;
    }
    return opcode == ModuleOpcode::GetPinDescriptor ? 1 : 0;
}

void KX_ENTRY KX_CDECL processNothing(ModuleRecord* /*record*/, int32_t /*start*/,
                                      int32_t /*count*/) noexcept {}

int32_t KX_ENTRY KX_CDECL dispatchProcessing(ProcessRecord* record, int32_t opcode, int32_t /*a*/,
                                             int32_t /*b*/, intptr_t /*p*/, float /*f*/) noexcept {
    if (opcode == ProcessOpcode::Close) {
        delete record;
        return 1;
    }
    return opcode == ProcessOpcode::GetPinDescriptor ? 1 : 0;
}

}  // namespace
}  // namespace kx

// The host looks the library up by an export named "main", a name C++ keeps for the
// program's own entry: the function carries it as its symbol name only.
extern "C" KX_EXPORT kx::ModuleRecord* KX_ENTRY KX_CDECL
endlessMain(kx::HostCallback hostCallback) noexcept KX_ELF_SYMBOL("main");

kx::ModuleRecord* KX_ENTRY KX_CDECL endlessMain(kx::HostCallback /*hostCallback*/) noexcept {
    auto* record = new (std::nothrow) kx::ModuleRecord{};
    if (record != nullptr) {
        record->magic = kx::ModuleRecord::Magic;
        record->dispatch = &kx::dispatchSinglePart;
        record->process = &kx::processNothing;
    }
    return record;
}

extern "C" KX_EXPORT int32_t KX_ENTRY KX_CDECL
getModuleProperties(int32_t index, kx::ModuleProperties* /*properties*/) {
    return index == 0 ? 1 : 0;
}

extern "C" KX_EXPORT void* KX_ENTRY KX_CDECL makeModule(int32_t index, int32_t kind,
                                                        kx::HostCallback /*callback*/,
                                                        uint32_t hostData) {
    if (index != 0 || kind != kx::ModuleKind::Process) {
        return nullptr;
    }
    auto* record = new (std::nothrow) kx::ProcessRecord{};
    if (record != nullptr) {
        record->magic = kx::ProcessRecord::Magic;
        record->version = 1;
        record->hostData = hostData;
        record->dispatch = &kx::dispatchProcessing;
    }
    return record;
}
