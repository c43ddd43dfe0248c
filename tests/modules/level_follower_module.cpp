// A split module that the validator must pass, built once per fault with one
// KX_FOLLOWER_* definition that breaks it on purpose. Its editor lights "Above" while the
// "Level" input stands at one half or more; its processing side counts the updates of its
// level pin, posts one to itself every fourth block and reports the count's parity as an
// output change.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <new>

#include "common/module_properties.h"
#include "split/editor_module_base.h"
#include "split/interface_codes.h"
#include "split/process_module_base.h"
#include "split/split_entries.h"

namespace {

class FollowerEditor;
#ifdef KX_FOLLOWER_WRITES_FROM_PROCESSING
// The editor made last, which the processing side lights at its open: the editor is not
// open yet then.
FollowerEditor* lastEditor = nullptr;
void lightLastEditor() noexcept;
#endif

#ifdef KX_FOLLOWER_WRITES_AFTER_CLOSE
// The last editor's way to the host, kept past its close: the processing side lights it
// from there at every level update, though the host no longer holds the record.
kx::HostCallback keptEditorHost = nullptr;
void* closedEditorRecord = nullptr;
// The storage of the editor closed last, kept from the heap until the next one closes: the
// kept record stays the closed editor's, never a newer editor's that the heap handed the
// same address, so the writes through it always reach the host as a closed editor's.
struct ParkedEditor {
    ParkedEditor() = default;
    ParkedEditor(const ParkedEditor&) = delete;
    ParkedEditor& operator=(const ParkedEditor&) = delete;
    ~ParkedEditor() { ::operator delete(storage); }
    void* storage = nullptr;
} parkedEditor;
void lightClosedEditor() noexcept {
    if (keptEditorHost != nullptr && closedEditorRecord != nullptr) {
        keptEditorHost(closedEditorRecord, kx::EditorService::SetValue, 1, 1, 0, 0.0f);
    }
}
#endif

#ifdef KX_FOLLOWER_LABELS_WITHOUT_AN_END
// The level's label as a fixed array of letters that the host is handed as a text: its end
// comes only after the array, further on than any text may run.
struct {
    char letters[5000];
    char end;
} unendedLabel;
#endif

#ifdef KX_FOLLOWER_READS_KEPT_PROPERTIES
// The record the host lent for the library's properties, kept past the call: every process
// call reads it.
const kx::ModuleProperties* keptProperties = nullptr;
#endif

bool describeFollower(kx::ModuleProperties& properties) noexcept {
#ifdef KX_FOLLOWER_READS_KEPT_PROPERTIES
    keptProperties = &properties;
#endif
    properties.name = "Level Follower";
    properties.id = "Test Level Follower";
    properties.about = "a light that follows a level";
    return true;
}

constexpr int32_t LevelPin = 0;
constexpr int32_t AbovePin = 1;

// What the processing side keeps: per object, or, broken, once for every object.
struct Counts {
    int32_t blocks = 0;
    int32_t updates = 0;
};

#ifdef KX_FOLLOWER_ASKS_THROUGH_ANOTHER_INSTANCE
class FollowerProcess;
// The processing object opened first, through which every later one asks the host.
FollowerProcess* firstProcess = nullptr;
#endif

class FollowerProcess final : public kx::ProcessModuleBase {
public:
    FollowerProcess(kx::HostCallback host, uint32_t hostData) noexcept
        : ProcessModuleBase(host, hostData) {}
#ifdef KX_FOLLOWER_ASKS_THROUGH_ANOTHER_INSTANCE
    ~FollowerProcess() override {
        if (firstProcess == this) {
            firstProcess = nullptr;
        }
    }
#endif

private:
    void open() noexcept override {
        ProcessModuleBase::open();
        const kx::ProcessBinding binding{kx::objectFunction<&FollowerProcess::process>(), 0, 0, 0};
        setProcessFunction(binding);
#ifdef KX_FOLLOWER_ASKS_THROUGH_ANOTHER_INSTANCE
        if (firstProcess == nullptr) {
            firstProcess = this;
        }
#endif
#ifdef KX_FOLLOWER_WRITES_FROM_PROCESSING
        lightLastEditor();
#endif
#ifdef KX_FOLLOWER_BINDS_TWICE
        // Binds the same function again without comparing, and tells the host each time.
        record().process = binding.code;
        callHost(kx::ProcessService::ProcessChanged);
#endif
    }

    bool getPinDescriptor(int32_t index, kx::PinDescriptor& descriptor) noexcept override {
#ifdef KX_FOLLOWER_READS_A_KEPT_DESCRIPTOR
        // The first record asked for is the host's, through dispatcher opcode 6 before open.
        if (keptDescriptor_ == nullptr) {
            keptDescriptor_ = &descriptor;
        }
#endif
        if (index == LevelPin) {
            descriptor = {
                &level_, kx::PinDirection::Input, kx::PinDatatype::Float, "Level", "0", nullptr, 0,
                0};
            return true;
        }
        if (index == AbovePin) {
            descriptor = {nullptr,
                          kx::PinDirection::Output,
                          kx::PinDatatype::Boolean,
                          "Above",
                          nullptr,
                          nullptr,
                          kx::PinFlags::EditorOnly,
                          0};
            return true;
        }
        return false;
    }

    // Pin updates only for the pins the table holds: the module guards what the base does not.
    void onEvent(const kx::ProcessEvent& event) noexcept override {
        if (event.type == kx::ProcessEventType::PinUpdate) {
            if (event.target >= 0 && event.target < pinCount() && pin(event.target).bound()) {
                pin(event.target).update(event.a);
            }
        } else if (event.type == kx::ProcessEventType::Data) {
            onEventType2(event.time, event.a, static_cast<int16_t>(event.b & 0xFFFF));
        }
    }

    void onPinUpdate(kx::ProcessPin& /*pin*/) noexcept override {
        ++counts().updates;
#ifdef KX_FOLLOWER_WRITES_AFTER_CLOSE
        lightClosedEditor();
#endif
    }

    void process() noexcept {
        Counts& state = counts();
        ++state.blocks;
#ifdef KX_FOLLOWER_READS_A_KEPT_DESCRIPTOR
        if (keptDescriptor_ != nullptr) {
            static_cast<void>(*static_cast<const char* const volatile*>(&keptDescriptor_->name));
        }
#endif
#ifdef KX_FOLLOWER_READS_KEPT_PROPERTIES
        if (keptProperties != nullptr) {
            static_cast<void>(
                *static_cast<volatile const int32_t*>(&keptProperties->interfaceVersion));
        }
#endif
#ifdef KX_FOLLOWER_ASKS_THROUGH_ANOTHER_INSTANCE
        // The clock asked for through the first object's record, whichever object this is.
        if (firstProcess != nullptr && firstProcess != this) {
            static_cast<void>(firstProcess->callHost(kx::ProcessService::SampleClock));
        }
#endif
#ifdef KX_FOLLOWER_CHANGES_ENTRY_UNTOLD
        // Another function from the next block on, and the host is not told.
        record().process = kx::objectFunction<&FollowerProcess::processAgain>();
#endif
        if (state.blocks % 4 != 0) {
            return;
        }
        const uint32_t now = hostSampleClock();
        int32_t target = LevelPin;
#ifdef KX_FOLLOWER_POSTS_OUTSIDE_PIN_TABLE
        target = pinCount();
#endif
#ifdef KX_FOLLOWER_POSTS_AN_UNREADABLE_EVENT
        // The event's address made up: nothing can be read there.
        static_cast<void>(target);
        callHost(kx::ProcessService::PostEvent, 0, 0, 16);
#else
        postEvent(now, kx::ProcessEventType::PinUpdate, kx::ProcessPinState::ChangedOnce, 0,
                  target);
#endif
        callHost(kx::ProcessService::OutputChanged, LevelPin, state.updates & 1,
                 static_cast<intptr_t>(now));
    }

#ifdef KX_FOLLOWER_CHANGES_ENTRY_UNTOLD
    void processAgain() noexcept { process(); }
#endif

    Counts& counts() noexcept {
#ifdef KX_FOLLOWER_SHARES_A_COUNTER
        static Counts shared;
        return shared;
#else
        return counts_;
#endif
    }

    float level_ = 0.0f;
    Counts counts_;
#ifdef KX_FOLLOWER_READS_A_KEPT_DESCRIPTOR
    const kx::PinDescriptor* keptDescriptor_ = nullptr;
#endif
};

class FollowerEditor final : public kx::EditorModuleBase {
public:
    FollowerEditor(kx::HostCallback host, uint32_t hostData) noexcept
        : EditorModuleBase(host, hostData) {
#ifdef KX_FOLLOWER_WRITES_BEFORE_OPEN
        // Too early: the host does not hold the record until makeModule has returned.
        pin(AbovePin).setBool(false);
#endif
#ifdef KX_FOLLOWER_WRITES_FROM_PROCESSING
        lastEditor = this;
#endif
#ifdef KX_FOLLOWER_WRITES_AFTER_CLOSE
        keptEditorHost = host;
#endif
    }
    ~FollowerEditor() override {
        delete[] label_;
#ifdef KX_FOLLOWER_WRITES_AFTER_CLOSE
        closedEditorRecord = &record();
#endif
#ifdef KX_FOLLOWER_WRITES_FROM_PROCESSING
        if (lastEditor == this) {
            lastEditor = nullptr;
        }
#endif
    }

#ifdef KX_FOLLOWER_WRITES_AFTER_CLOSE
    static void* operator new(std::size_t size, const std::nothrow_t& tag) noexcept {
        return ::operator new(size, tag);
    }
    static void operator delete(void* storage) noexcept {
        ::operator delete(parkedEditor.storage);
        parkedEditor.storage = storage;
    }
#endif

    void light() noexcept { pin(AbovePin).setBool(true); }

private:
    void open(bool restoreFromPins) noexcept override {
        show(restoreFromPins ? pin(LevelPin).getFloat() : 0.0f);
    }

    void onPinChange(kx::EditorPin& changed) noexcept override {
#ifdef KX_FOLLOWER_RESELECTS_ON_EVERY_ECHO
        // Takes every notice, its own writes' echoes too, as a new choice, and writes it again.
        static_cast<void>(changed);
        pin(LevelPin).setFloat(1.0f);
        show(1.0f);
#else
        if (changed.index == LevelPin) {
            const float level = changed.getFloat();
            keepLabel(level);
#ifdef KX_FOLLOWER_LABELS_WITHOUT_AN_END
            std::fill(std::begin(unendedLabel.letters), std::end(unendedLabel.letters), 'x');
            callHost(kx::EditorService::SetText, LevelPin, 0,
                     reinterpret_cast<intptr_t>(unendedLabel.letters));
#endif
            show(level);
        }
#endif
    }

    // The level as the panel shows it, made anew for each change.
    void keepLabel(float level) noexcept {
        char* next = new (std::nothrow) char[64];
#ifdef KX_FOLLOWER_LEAKS_ON_LARGE_LEVELS
        // Only a level of 100 or more is dropped without being freed.
        if (level < 100.0f) {
            delete[] label_;
        }
#else
        static_cast<void>(level);
        delete[] label_;
#endif
        label_ = next;
    }

    // The light is written only when it changes.
    void show(float level) noexcept {
        const bool above = level >= 0.5f;
        bool& lit = shown();
        if (lit != above || !written_) {
            pin(AbovePin).setBool(above);
            lit = above;
            written_ = true;
        }
    }

    bool& shown() noexcept {
#ifdef KX_FOLLOWER_EDITOR_SHARES_STATE
        static bool shared = false;
        return shared;
#else
        return shown_;
#endif
    }

#ifndef KX_FOLLOWER_EDITOR_SHARES_STATE
    bool shown_ = false;
#endif
    bool written_ = false;
    char* label_ = nullptr;
};

#ifdef KX_FOLLOWER_WRITES_FROM_PROCESSING
void lightLastEditor() noexcept {
    if (lastEditor != nullptr) {
        lastEditor->light();
    }
}
#endif

}  // namespace

KX_SPLIT_MODULE_PROPERTIES(describeFollower);
#ifdef KX_FOLLOWER_NEEDS_AN_ALIGNED_STACK
// Entered without realigning, and refusing to make anything unless the stack is aligned to
// 16 bytes, as its compiler's own calls would have it: the interface promises 4 only.
extern "C" KX_EXPORT __attribute__((noinline)) void* KX_CDECL
makeModule(int32_t index, int32_t kind, kx::HostCallback callback, uint32_t hostData) noexcept {
    // The frame starts two words below the caller's stack pointer at the call.
    const auto frame = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    if (frame % 16 != 8 || index != 0) {
        return nullptr;
    }
    return kx::makeSplitObject<FollowerProcess, FollowerEditor>(kind, callback, hostData);
}
#else
KX_SPLIT_MAKE_MODULE(FollowerProcess, FollowerEditor);
#endif
