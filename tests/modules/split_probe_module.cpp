// A small split-interface library for testing the split framework. Its module numbers
// describe the processing object's pins in different layouts; both objects report, through
// the host, what the framework does to them, and take commands through opcodes the
// framework passes on.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "common/boundary.h"
#include "split/editor_module_base.h"
#include "split/process_module_base.h"
#include "split/split_entries.h"
#include "tests/support/split_probe_protocol.h"

namespace kx {
namespace {

using namespace splitprobe;

struct Descriptor {
    PinDatatype datatype;
    uint32_t flags;
    bool variable;
};

constexpr PinDatatype unnamedDatatype(int32_t code) { return static_cast<PinDatatype>(code); }
constexpr uint32_t EditorOnly = PinFlags::EditorOnly;
constexpr uint32_t Repeating = PinFlags::Repeating;

struct LayoutTable {
    const Descriptor* descriptors;
    int32_t count;
};

constexpr Descriptor EditorOnlyFirst[] = {{PinDatatype::Enumeration, EditorOnly, true},
                                          {PinDatatype::Float, 0, true},
                                          {PinDatatype::Boolean, 0, true}};
constexpr Descriptor RepeatingLast[] = {{PinDatatype::Float, 0, true},
                                        {PinDatatype::Boolean, Repeating, true}};
constexpr Descriptor RepeatingEditorOnlyLast[] = {
    {PinDatatype::Float, 0, true}, {PinDatatype::Boolean, Repeating | EditorOnly, true}};
constexpr Descriptor RepeatingFirst[] = {{PinDatatype::Float, Repeating, true},
                                         {PinDatatype::Boolean, 0, true}};
constexpr Descriptor AlsoProcessing[] = {
    {PinDatatype::Float, EditorOnly | PinFlags::AlsoProcessing, true},
    {PinDatatype::Boolean, EditorOnly, true},
    {PinDatatype::Enumeration, 0, true}};
constexpr Descriptor ThreeKept[] = {{PinDatatype::Enumeration, 0, true},
                                    {PinDatatype::Boolean, 0, true},
                                    {PinDatatype::Float, 0, true}};
constexpr Descriptor Datatypes[] = {
    {PinDatatype::Audio, 0, true},        {PinDatatype::Audio, 0, false},
    {PinDatatype::Enumeration, 0, false}, {PinDatatype::Boolean, 0, false},
    {PinDatatype::Float, 0, false},       {unnamedDatatype(8), 0, false},
    {PinDatatype::Text, 0, false},        {unnamedDatatype(7), 0, false}};
static_assert(std::size(Datatypes) == DatatypePin::Count);

template <std::size_t N>
constexpr LayoutTable tableOf(const Descriptor (&descriptors)[N]) {
    return {descriptors, static_cast<int32_t>(N)};
}

constexpr LayoutTable Layouts[Layout::Count] = {
    tableOf(EditorOnlyFirst), tableOf(RepeatingLast),  tableOf(RepeatingEditorOnlyLast),
    tableOf(RepeatingFirst),  tableOf(AlsoProcessing), tableOf(ThreeKept),
    tableOf(Datatypes)};

class ProcessProbe final : public ProcessModuleBase {
public:
    ProcessProbe(HostCallback hostCallback, uint32_t hostData, int32_t layout) noexcept
        : ProcessModuleBase(hostCallback, hostData), layout_(Layouts[layout]) {}

    bool getPinDescriptor(int32_t index, PinDescriptor& descriptor) noexcept override {
        callHost(DescriptorAsked, index);
        if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(layout_.count)) {
            return false;
        }
        const Descriptor& pin = layout_.descriptors[index];
        descriptor.variable = pin.variable ? &slots_[index] : nullptr;
        descriptor.datatype = pin.datatype;
        descriptor.flags = pin.flags;
        descriptor.name = "Probe pin";
        return true;
    }

    void open() noexcept override {
        ProcessModuleBase::open();
        callHost(Settings, getBlockSize(), 0, 0, getSampleRate());
        for (int32_t position = 0; position < pinCount(); ++position) {
            const ProcessPin& entry = pin(position);
            callHost(TableEntry, position, entry.bound() ? entry.index() : -1, valueOf(entry),
                     static_cast<float>(entry.datatype()));
        }
    }

    void close() noexcept override { callHost(Closed); }

    void onPinUpdate(ProcessPin& updated) noexcept override {
        callHost(PinUpdate, updated.index(), updated.state());
    }

    void onEventType2(uint32_t time, int32_t value, int16_t data) noexcept override {
        callHost(Data, value, data, static_cast<intptr_t>(time));
        for (int32_t position = 0; position < pinCount(); ++position) {
            callHost(PinState, position, pin(position).state());
        }
    }

    void onDispatch8() noexcept override { callHost(Dispatch8); }
    void onDispatch8Value(int32_t value) noexcept override { callHost(Dispatch8Value, value); }

    void onDispatch12(int32_t b, int32_t a, intptr_t p) noexcept override {
        callHost(Dispatch12, b, a, p);
        if (b == CommandTag) {
            run(a, p);
        }
    }

private:
    void run(int32_t command, intptr_t p) noexcept {
        switch (command) {
        case Command::BindA:
            setProcessFunction(bindingOf(objectFunction<&ProcessProbe::runA>(), p));
            break;
        case Command::BindB:
            setProcessFunction(bindingOf(objectFunction<&ProcessProbe::runB>(), p));
            break;
        case Command::BindNull:
            setProcessFunction(bindingOf(nullptr, p));
            break;
        case Command::Schedule:
            scheduleCall<&ProcessProbe::deferred>(static_cast<uint32_t>(p));
            break;
        case Command::Post: {
            const auto* event = reinterpret_cast<const ProcessEvent*>(p);
            postEvent(event->time, event->type, event->a, event->b, event->target);
            break;
        }
        case Command::ReadAudio:
            callHost(AudioValue, static_cast<int32_t>(p), 0, 0,
                     pin(static_cast<int32_t>(p)).audioValue());
            break;
        case Command::PinServices: {
            ProcessPin& target = pin(static_cast<int32_t>(p));
            target.notifyOutput(NotifyTime, 1);
            target.pinService4(Service4First, Service4Second);
            target.pinService1();
            break;
        }
        default:
            break;
        }
    }

    static ProcessBinding bindingOf(ObjectFunction code, intptr_t qualifiers) noexcept {
        ProcessBinding binding{code, 0, 0, 0};
        if (qualifiers != 0) {
            const auto* words = reinterpret_cast<const uint32_t*>(qualifiers);
            binding.qualifier1 = words[0];
            binding.qualifier2 = words[1];
            binding.qualifier3 = words[2];
        }
        return binding;
    }

    intptr_t valueOf(const ProcessPin& entry) const noexcept {
        if (entry.valueAddress() == nullptr) {
            return NoValue;
        }
        if (entry.usesOwnStorage()) {
            return OwnStorage;
        }
        for (int32_t slot = 0; slot < static_cast<int32_t>(std::size(slots_)); ++slot) {
            if (entry.valueAddress() == &slots_[slot]) {
                return slot + 1;
            }
        }
        return -2;  // somewhere else: a fault
    }

    void runA() noexcept { callHost(ProcessA, 0, 0, static_cast<intptr_t>(hostSampleClock())); }
    void runB() noexcept { callHost(ProcessB, 0, 0, static_cast<intptr_t>(hostSampleClock())); }
    void deferred() noexcept { callHost(Deferred, 0, 0, static_cast<intptr_t>(hostSampleClock())); }

    LayoutTable layout_;
    int32_t slots_[8] = {};
};

class EditorProbe final : public EditorModuleBase {
public:
    EditorProbe(HostCallback hostCallback, uint32_t hostData) noexcept
        : EditorModuleBase(hostCallback, hostData) {}

    void open(bool restoreFromPins) noexcept override {
        callHost(EditorOpen, 0, restoreFromPins ? 1 : 0);
    }
    void close() noexcept override { callHost(EditorClose); }

    void onDispatch2(int32_t a, intptr_t p) noexcept override {
        callHost(EditorHandler + 2, a, 0, p);
        if (a == EditorCommandTag && p != 0) {
            run(*reinterpret_cast<EditorCommand*>(p));
        }
    }
    void onDispatch3(intptr_t p, float f, IntPair ab) noexcept override {
        callHost(EditorHandler + 3, ab.a, ab.b, p, f);
    }
    void onDispatch4(intptr_t p, float f, IntPair ab) noexcept override {
        callHost(EditorHandler + 4, ab.a, ab.b, p, f);
    }
    void onDispatch5(intptr_t p, float f, IntPair ab) noexcept override {
        callHost(EditorHandler + 5, ab.a, ab.b, p, f);
    }
    void onDispatch6(int32_t b, int32_t a, intptr_t p) noexcept override {
        callHost(EditorHandler + 6, b, a, p);
    }
    void onDispatch8(intptr_t p) noexcept override { callHost(EditorHandler + 8, 0, 0, p); }
    void onDispatch9(intptr_t p) noexcept override { callHost(EditorHandler + 9, 0, 0, p); }
    bool onDispatch10() noexcept override {
        callHost(EditorHandler + 10);
        return dispatch10Answer_;
    }
    void onDispatch11(int32_t a) noexcept override { callHost(EditorHandler + 11, a); }
    void onDispatch12(int32_t a) noexcept override { callHost(EditorHandler + 12, a); }

    void onPinChange(EditorPin& changed) noexcept override {
        callHost(EditorPinChange, changed.index, aimed_ != nullptr ? aimed_->index : -1,
                 &changed == aimed_ ? 1 : 0);
    }

private:
    template <class Char>
    static int32_t copyOut(const BasicText<Char>& text, Char (&out)[64]) noexcept {
        const std::size_t length = std::min<std::size_t>(text.size(), 63);
        std::copy_n(text.chars(), length, out);
        out[length] = Char{};
        return static_cast<int32_t>(text.size());
    }

    void run(EditorCommand& command) noexcept {
        switch (command.operation) {
        case EditorOperation::GetInt:
            command.result = pin(command.pin).getInt();
            break;
        case EditorOperation::GetFloat:
            command.floatResult = pin(command.pin).getFloat();
            break;
        case EditorOperation::SetFloat:
            command.result = pin(command.pin).setFloat(command.value);
            break;
        case EditorOperation::SetBool:
            command.result = pin(command.pin).setBool(command.integer != 0);
            break;
        case EditorOperation::GetText:
            command.textLength = copyOut(pin(command.pin).getText(), command.textResult);
            break;
        case EditorOperation::SetText:
            command.result = pin(command.pin).setText(command.text);
            break;
        case EditorOperation::GetWideText:
            command.wideLength = copyOut(pin(command.pin).getWideText(), command.wideResult);
            break;
        case EditorOperation::Service8:
            command.result = hostService8(command.pin, command.integer,
                                          reinterpret_cast<intptr_t>(command.text));
            break;
        case EditorOperation::Service18:
            command.result = hostService18(command.integer);
            break;
        case EditorOperation::Service19:
            command.result = hostService19(command.integer);
            break;
        case EditorOperation::Service20:
            command.result = hostService20(command.integer) ? 1 : 0;
            break;
        case EditorOperation::AimTwice: {
            EditorPin& first = pin(command.pin);
            EditorPin& second = pin(command.integer);
            command.firstIndex = first.index;
            command.secondIndex = second.index;
            command.sameAccessor = &first == &second ? 1 : 0;
            command.accessor = &second;
            aimed_ = &second;
            break;
        }
        case EditorOperation::SetDispatch10:
            dispatch10Answer_ = command.integer != 0;
            break;
        default:
            break;
        }
    }

    EditorPin* aimed_ = nullptr;  // the shared accessor, as AimTwice left it
    bool dispatch10Answer_ = false;
};

}  // namespace
}  // namespace kx

extern "C" {

KX_EXPORT int32_t KX_ENTRY KX_CDECL getModuleProperties(int32_t index,
                                                        kx::ModuleProperties* properties) noexcept {
    if (properties == nullptr) {
        return 0;
    }
    properties->interfaceVersion = kx::SplitInterfaceVersion;
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(kx::splitprobe::Layout::Count)) {
        return 0;
    }
    properties->name = "Split Probe";
    properties->id = "Karvex Split Probe";
    properties->about = "tests the split framework";
    return 1;
}

KX_EXPORT void* KX_ENTRY KX_CDECL makeModule(int32_t index, int32_t kind, kx::HostCallback callback,
                                             uint32_t hostData) noexcept {
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(kx::splitprobe::Layout::Count)) {
        return nullptr;
    }
    switch (kind) {
    case kx::ModuleKind::Process:
        return kx::makeObject<kx::ProcessProbe>(callback, hostData, index);
    case kx::ModuleKind::Editor:
        return kx::makeObject<kx::EditorProbe>(callback, hostData);
    default:
        return nullptr;
    }
}

}  // extern "C"
