#include "split/editor_module_base.h"

#include <cstring>

#include "split/interface_codes.h"

namespace kx {
namespace {

// Shared by every editor object of the library, so editor-side calls run on one thread.
EditorPin sharedPin{0, nullptr};

}  // namespace

EditorModuleBase::EditorModuleBase(HostCallback hostCallback, uint32_t hostData) noexcept
    : hostCallback_(hostCallback) {
    std::memset(&record_, 0, sizeof record_);
    record_.magic = EditorRecord::Magic;
    record_.version = 1;
    record_.dispatch = Entries::DispatchEntry;
    record_.hostData = hostData;
    record_.owner = this;
}

EditorModuleBase::~EditorModuleBase() {
    // The record is freed with the object and not valid after close. The cleared mark only
    // keeps the stale bytes from looking like a live record; it makes no call safe.
    record_.magic = 0;
}

void EditorModuleBase::open(bool) noexcept {}
void EditorModuleBase::close() noexcept {}
void EditorModuleBase::onDispatch2(int32_t, intptr_t) noexcept {}
void EditorModuleBase::onDispatch3(intptr_t, float, IntPair) noexcept {}
void EditorModuleBase::onDispatch4(intptr_t, float, IntPair) noexcept {}
void EditorModuleBase::onDispatch5(intptr_t, float, IntPair) noexcept {}
void EditorModuleBase::onDispatch8(intptr_t) noexcept {}
void EditorModuleBase::onDispatch9(intptr_t) noexcept {}
bool EditorModuleBase::onDispatch10() noexcept { return false; }
void EditorModuleBase::onDispatch11(int32_t) noexcept {}
void EditorModuleBase::onDispatch12(int32_t) noexcept {}
void EditorModuleBase::onDispatch6(int32_t, int32_t, intptr_t) noexcept {}
void EditorModuleBase::onPinChange(EditorPin&) noexcept {}

int32_t EditorModuleBase::dispatch(int32_t opcode, int32_t a, int32_t b, intptr_t p,
                                   float f) noexcept {
    switch (static_cast<uint32_t>(opcode)) {
    case EditorOpcode::Open:
        open(a == 1);
        return 0;
    case EditorOpcode::Close:
        close();
        return 1;
    case 2:
        onDispatch2(a, p);
        return 0;
    case 3:
        onDispatch3(p, f, IntPair{a, b});
        return 0;
    case 4:
        onDispatch4(p, f, IntPair{a, b});
        return 0;
    case 5:
        onDispatch5(p, f, IntPair{a, b});
        return 0;
    case 6:
        onDispatch6(b, a, p);
        return 0;
    case EditorOpcode::PinChange: {
        EditorPin changed{a, this};
        onPinChange(changed);
        return 0;
    }
    case 8:
        onDispatch8(p);
        return 0;
    case 9:
        onDispatch9(p);
        return 0;
    case EditorOpcode::Dispatch10:
        return onDispatch10() ? 1 : 0;
    case 11:
        onDispatch11(a);
        return 0;
    case 12:
        onDispatch12(a);
        return 0;
    default:
        return 0;
    }
}

int32_t EditorModuleBase::callHost(int32_t opcode, int32_t a, int32_t b, intptr_t p,
                                   float f) noexcept {
    if (hostCallback_ == nullptr) {
        return 0;
    }
    return hostCallback_(&record_, opcode, a, b, p, f);
}

int32_t EditorModuleBase::hostService8(int32_t a, int32_t b, intptr_t p) noexcept {
    return callHost(EditorService::Service8, a, b, p);
}

int32_t EditorModuleBase::hostService18(intptr_t value) noexcept {
    return callHost(EditorService::Service18, 0, 0, value);
}

int32_t EditorModuleBase::hostService19(intptr_t value) noexcept {
    return callHost(EditorService::Service19, 0, 0, value);
}

bool EditorModuleBase::hostService20(intptr_t value) noexcept {
    return callHost(EditorService::Service20, 0, 0, value) != 0;
}

EditorPin& EditorModuleBase::pin(int32_t index) noexcept {
    sharedPin.index = index;
    sharedPin.module = this;
    return sharedPin;
}

}  // namespace kx
