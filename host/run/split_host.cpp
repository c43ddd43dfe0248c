#include "host/run/split_host.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <utility>

#include "host/run/describe_limit.h"
#include "host/run/host_error.h"
#include "host/run/plugin_calls.h"
#include "host/run/realtime_watch.h"
#include "host/run/record_registry.h"
#include "split/opcodes.h"

namespace kx::host {
namespace {

RecordRegistry<SplitProcessor>& processors() { return registryOf<SplitProcessor>(); }
RecordRegistry<SplitEditor>& editors() { return registryOf<SplitEditor>(); }

// The host's callbacks, one per side: the same opcode means a different service on each.
constexpr HostCallback AnswerProcessor = &answerThroughRegistry<SplitProcessor>;
constexpr HostCallback AnswerEditor = &answerThroughRegistry<SplitEditor>;

// Time order on the sample clock's circle, seen from `origin`.
int32_t offsetFrom(uint32_t origin, uint32_t time) noexcept {
    return static_cast<int32_t>(time - origin);
}

// So many events in one block end the block's deliveries: an object that keeps sending
// events due at once would otherwise hold the host forever.
constexpr int32_t MaxDeliveriesPerBlock = 1 << 16;

// Notices nested inside writes caused by notices: beyond this depth the host stops echoing.
constexpr int32_t MaxEchoDepth = 8;

}  // namespace

// --- SplitPlugin ---------------------------------------------------------------------------

SplitPlugin::SplitPlugin(const std::string& path)
    : library_(std::make_shared<const PluginLibrary>(path)),
      getModuleProperties_(reinterpret_cast<GetModulePropertiesEntry>(
          library_->requireEntry("getModuleProperties", GetModulePropertiesOrdinal))),
      makeModule_(reinterpret_cast<MakeModuleEntry>(
          library_->requireEntry("makeModule", MakeModuleOrdinal))) {}

int32_t SplitPlugin::getModuleProperties(int32_t index, ModuleProperties* properties) const {
    return callPlugin(file(), PluginEntry::GetModuleProperties, -1, -1,
                      [&] { return getModuleProperties_(index, properties); });
}

void* SplitPlugin::makeModule(int32_t index, int32_t kind, HostCallback callback,
                              uint32_t hostData) const {
    return callPlugin(file(), PluginEntry::MakeModule, -1, -1,
                      [&] { return makeModule_(index, kind, callback, hostData); });
}

ModuleProperties SplitPlugin::properties(int32_t index) const {
    ModuleProperties properties{};
    if (getModuleProperties(index, &properties) == 0) {
        throw HostError(path() + ": no module " + std::to_string(index));
    }
    return properties;
}

// --- ServiceAnswers ------------------------------------------------------------------------

void ServiceAnswers::set(int32_t service, int32_t answer) {
    if (service < 0 || static_cast<std::size_t>(service) >= answers_.size()) {
        throw HostError("no service " + std::to_string(service) + " to answer");
    }
    answers_[static_cast<std::size_t>(service)] = answer;
}

void ServiceAnswers::clear(int32_t service) noexcept {
    if (service >= 0 && static_cast<std::size_t>(service) < answers_.size()) {
        answers_[static_cast<std::size_t>(service)].reset();
    }
}

int32_t ServiceAnswers::apply(int32_t service, int32_t ownAnswer) const noexcept {
    if (service < 0 || static_cast<std::size_t>(service) >= answers_.size()) {
        return ownAnswer;
    }
    return answers_[static_cast<std::size_t>(service)].value_or(ownAnswer);
}

// --- SplitProcessor ------------------------------------------------------------------------

SplitProcessor::SplitProcessor(const SplitPlugin& plugin, const SplitObjectOptions& options)
    : library_(plugin.library()), file_(plugin.file()) {
    void* record =
        plugin.makeModule(options.moduleIndex, ModuleKind::Process,
                          options.withCallback ? AnswerProcessor : nullptr, options.hostData);
    if (record == nullptr) {
        throw HostError(plugin.path() + ": makeModule made no processing object");
    }
    record_ = static_cast<ProcessRecord*>(record);
    processors().add(record_, this);
}

SplitProcessor::~SplitProcessor() {
    closeRecord(record_, processors(), ProcessOpcode::Close, file_, PluginEntry::Dispatcher);
}

int32_t SplitProcessor::dispatch(int32_t opcode, int32_t a, int32_t b, intptr_t p, float f) {
    const int32_t result = dispatchRecord(
        record_, processors(), ProcessOpcode::Close, "the processing object is closed", file_,
        PluginEntry::Dispatcher, opcode, a, b, p, f, misalignment_);
    if (record_ == nullptr) {
        opened_ = false;
        pending_.clear();
    }
    return result;
}

bool SplitProcessor::pinDescriptor(int32_t index, PinDescriptor& descriptor) {
    return dispatch(ProcessOpcode::GetPinDescriptor, index, 0,
                    reinterpret_cast<intptr_t>(&descriptor)) != 0;
}

const std::vector<PinDescriptor>& SplitProcessor::describePins() {
    if (!described_) {
        described_ = true;
        for (int32_t index = 0;; ++index) {
            if (index == MostDescribedPins) {
                throw HostError("the processing object describes more than " +
                                std::to_string(MostDescribedPins) + " pins");
            }
            PinDescriptor descriptor{};
            if (!pinDescriptor(index, descriptor)) {
                break;
            }
            pins_.push_back(descriptor);
        }
        if (reportedPinCount_ < 0) {
            reportedPinCount_ = static_cast<int32_t>(pins_.size());
        }
    }
    return pins_;
}

void SplitProcessor::setSampleRate(float sampleRate) {
    dispatch(ProcessOpcode::SetSampleRate, 0, 0, 0, sampleRate);
}

void SplitProcessor::setBlockSize(int32_t blockSize) {
    dispatch(ProcessOpcode::SetBlockSize, 0, blockSize);
    blockSize_ = blockSize;
}

void SplitProcessor::open() {
    describePins();
    dispatch(ProcessOpcode::Open);
    opened_ = record_ != nullptr;
}

void SplitProcessor::close() { dispatch(ProcessOpcode::Close); }

const ProcessBindingInfo& SplitProcessor::bindingInfo() {
    const int32_t address = dispatch(ProcessOpcode::GetBindingInfo);
    if (address == 0) {
        throw HostError("the processing object gave no binding record");
    }
    return *reinterpret_cast<const ProcessBindingInfo*>(static_cast<intptr_t>(address));
}

void SplitProcessor::requireOpen(const char* what) const {
    if (record_ == nullptr || !opened_) {
        throw HostError(std::string("the processing object is not open: cannot ") + what);
    }
}

void SplitProcessor::deliverDueEvents(int32_t count) {
    const uint32_t start = clock_;
    for (int32_t delivered = 0; delivered < MaxDeliveriesPerBlock && record_ != nullptr;
         ++delivered) {
        // The earliest due event; of events with the same time, the one sent first.
        auto next = pending_.end();
        for (auto event = pending_.begin(); event != pending_.end(); ++event) {
            if (offsetFrom(start, event->time) >= count) {
                continue;
            }
            if (next == pending_.end() ||
                offsetFrom(start, event->time) < offsetFrom(start, next->time)) {
                next = event;
            }
        }
        if (next == pending_.end()) {
            break;
        }
        const ProcessEvent copy = *next;
        pending_.erase(next);
        clock_ = offsetFrom(start, copy.time) > 0 ? copy.time : start;  // overdue: at once
        deliver(copy);
    }
    clock_ = start;
}

void SplitProcessor::process(int32_t count) {
    requireOpen("process");
    if (count < 0) {
        count = 0;
    }
    deliverDueEvents(count);
    bufferClock_ = clock_;
    // The entry is read again for every block: the object may have bound another one.
    if (ObjectFunction entry = record_->process) {
        auto* const owner = record_->owner;
        callPlugin(file_, PluginEntry::Process, -1, clock_, [this, entry, owner] {
            const realtime::AudioPathScope audioPath(realtime::AudioEntry::Process);
            callEntry(entry, misalignment_, owner);
        });
    }
    clock_ += static_cast<uint32_t>(count);
}

void SplitProcessor::sendEvent(const ProcessEvent& event) {
    requireOpen("take an event");
    deliver(event);
}

void SplitProcessor::setGuardedRecords(bool guarded) {
    eventPage_ = guarded ? std::make_unique<GuardedPage>() : nullptr;
}

void SplitProcessor::deliver(const ProcessEvent& event) {
    ProcessEvent copy = event;
    auto* handed = &copy;
    if (eventPage_ != nullptr) {
        handed = static_cast<ProcessEvent*>(eventPage_->place(&copy, sizeof copy));
    }
    ProcessRecord* const record = record_;
    callPlugin(file_, PluginEntry::Event, -1, clock_, [this, record, handed] {
        const realtime::AudioPathScope audioPath(realtime::AudioEntry::EventDelivery);
        callEntry(record->event, misalignment_, record->owner, handed);
    });
}

std::span<float> SplitProcessor::audioBuffer(int32_t position) noexcept {
    const auto found = buffers_.find(position);
    return found != buffers_.end() ? std::span<float>(found->second) : std::span<float>{};
}

int32_t SplitProcessor::ownAnswer(int32_t opcode, int32_t a, intptr_t p) noexcept {
    const int32_t pinCount = reportedPinCount_ < 0 ? 0 : reportedPinCount_;
    switch (opcode) {
    case ProcessService::PinQuery:
        return a >= 0 && a < pinCount ? 1 : 0;
    case ProcessService::SampleClock:
        return static_cast<int32_t>(clock_);
    case ProcessService::AudioBuffer: {
        if (a < 0 || a >= pinCount) {
            return 0;
        }
        try {
            std::vector<float>& buffer = buffers_[a];
            buffer.resize(static_cast<std::size_t>(std::max(blockSize_, 1)), 0.0f);
            return static_cast<int32_t>(reinterpret_cast<intptr_t>(buffer.data()));
        } catch (const std::exception&) {
            return 0;
        }
    }
    case ProcessService::BufferSampleClock:
        return static_cast<int32_t>(bufferClock_);
    case ProcessService::PinCount:
        return pinCount;
    case ProcessService::PostEvent:
        if (p == 0) {
            return 0;
        }
        try {
            // The event lives in the sender's frame: it is copied now.
            pending_.push_back(*reinterpret_cast<const ProcessEvent*>(p));
            return 1;
        } catch (const std::exception&) {
            return 0;
        }
    case ProcessService::ProcessChanged:
        ++processChanges_;
        return 0;
    default:  // output changes, service 4, idle and the rest are only logged
        return 0;
    }
}

int32_t SplitProcessor::answer(int32_t opcode, int32_t a, int32_t b, intptr_t p, float f) noexcept {
    const int32_t result = answers_.apply(opcode, ownAnswer(opcode, a, p));
    log_.record(HostCall{opcode, a, b, p, f, result, clock_});
    return result;
}

// --- SplitEditor ---------------------------------------------------------------------------

SplitEditor::SplitEditor(const SplitPlugin& plugin, SplitPinStore& pins,
                         const SplitObjectOptions& options)
    : library_(plugin.library()), pins_(pins), file_(plugin.file()) {
    void* record =
        plugin.makeModule(options.moduleIndex, ModuleKind::Editor,
                          options.withCallback ? AnswerEditor : nullptr, options.hostData);
    if (record == nullptr) {
        throw HostError(plugin.path() + ": makeModule made no editor object");
    }
    record_ = static_cast<EditorRecord*>(record);
    editors().add(record_, this);
}

SplitEditor::~SplitEditor() {
    closeRecord(record_, editors(), EditorOpcode::Close, file_, PluginEntry::EditorDispatcher);
}

int32_t SplitEditor::dispatch(int32_t opcode, int32_t a, int32_t b, intptr_t p, float f) {
    return dispatchRecord(record_, editors(), EditorOpcode::Close, "the editor object is closed",
                          file_, PluginEntry::EditorDispatcher, opcode, a, b, p, f, misalignment_);
}

void SplitEditor::open(bool restoreFromPins) {
    dispatch(EditorOpcode::Open, restoreFromPins ? 1 : 0);
}

void SplitEditor::close() { dispatch(EditorOpcode::Close); }

void SplitEditor::notifyPinChange(int32_t index) { dispatch(EditorOpcode::PinChange, index); }

void SplitEditor::userSetFloat(int32_t index, float value) {
    pins_.setFloat(index, value);
    notifyPinChange(index);
}

void SplitEditor::userSetBool(int32_t index, bool value) {
    pins_.setBool(index, value);
    notifyPinChange(index);
}

void SplitEditor::press(int32_t index) {
    if (pins_.datatype(index) == PinDatatype::Boolean) {
        userSetBool(index, !pins_.boolValue(index));
    } else {
        userSetFloat(index, pins_.floatValue(index) >= 0.5f ? 0.0f : 1.0f);
    }
}

void SplitEditor::echo(int32_t index) noexcept {
    if (record_ == nullptr || echoDepth_ >= MaxEchoDepth) {
        return;
    }
    ++echoed_;
    ++echoDepth_;
    const PluginCall call(file_, PluginEntry::EditorDispatcher, EditorOpcode::PinChange);
    record_->dispatch(record_, EditorOpcode::PinChange, index, 0, 0, 0.0f);
    --echoDepth_;
}

int32_t SplitEditor::writeWideText(int32_t index, int32_t room, intptr_t p) const noexcept {
    if (!pins_.has(index) || room <= 0 || p == 0) {
        return 0;
    }
    const std::u16string& text = pins_.wideText(index);
    auto* buffer = reinterpret_cast<char16_t*>(p);
    const auto size = static_cast<std::size_t>(room);
    if (wideTerminated_) {
        const std::size_t length = std::min(text.size(), size - 1);
        std::copy_n(text.begin(), length, buffer);
        buffer[length] = u'\0';
        return static_cast<int32_t>(length + 1);
    }
    // Every position of the room gets a character, none of them a zero.
    for (std::size_t position = 0; position < size; ++position) {
        buffer[position] =
            position < text.size() && text[position] != u'\0' ? text[position] : u'*';
    }
    return room;
}

void SplitEditor::setGuardedTexts(bool guarded) {
    textPage_ = guarded ? std::make_unique<GuardedPage>() : nullptr;
}

intptr_t SplitEditor::narrowText(int32_t index) noexcept {
    // The host keeps the text; its address stays good until the pin's text changes.
    static const char empty[] = "";
    const char* text = pins_.has(index) ? pins_.text(index).c_str() : empty;
    if (textPage_ != nullptr) {
        text = static_cast<const char*>(textPage_->place(text, std::strlen(text) + 1));
    }
    return reinterpret_cast<intptr_t>(text);
}

int32_t SplitEditor::ownAnswer(int32_t opcode, int32_t a, int32_t b, intptr_t p, float f) noexcept {
    switch (opcode) {
    case EditorService::SetText:
        if (!pins_.has(a) || p == 0) {
            return 0;
        }
        try {
            pins_.setText(a, reinterpret_cast<const char*>(p));
            return 1;
        } catch (const std::exception&) {
            return 0;
        }
    case EditorService::GetText:
        return static_cast<int32_t>(narrowText(a));
    case EditorService::GetValue: {
        const int32_t word = pins_.has(a) ? pins_.word(a) : 0;
        if (p != 0) {
            std::memcpy(reinterpret_cast<void*>(p), &word, sizeof word);
        }
        return pins_.has(a) ? 1 : 0;
    }
    case EditorService::SetValue: {
        if (!pins_.has(a)) {
            return 0;
        }
        const int32_t before = pins_.word(a);
        pins_.write(a, b, f);
        if (echo_ == WriteEcho::Every ||
            (echo_ == WriteEcho::OnChange && pins_.word(a) != before)) {
            echoPin_ = a;
        }
        return 1;
    }
    case EditorService::GetWideText:
        if (b == 0 || p == 0) {
            return pins_.has(a) ? static_cast<int32_t>(pins_.wideText(a).size() + 1) : 0;
        }
        return writeWideText(a, b, p);
    default:  // services 8, 18, 19 and 20 and the rest are only logged
        return 0;
    }
}

int32_t SplitEditor::answer(int32_t opcode, int32_t a, int32_t b, intptr_t p, float f) noexcept {
    const int32_t result = answers_.apply(opcode, ownAnswer(opcode, a, b, p, f));
    log_.record(HostCall{opcode, a, b, p, f, result, 0});
    // A write's notice goes out from inside the write, once the write itself is logged, so
    // that the log keeps the order in which the calls were made.
    if (const int32_t echoed = std::exchange(echoPin_, -1); echoed >= 0) {
        echo(echoed);
    }
    return result;
}

// --- SplitInstance -------------------------------------------------------------------------

SplitInstance::SplitInstance(const SplitPlugin& plugin, int32_t moduleIndex)
    : properties_(plugin.properties(moduleIndex)),
      processor_(plugin, SplitObjectOptions{moduleIndex, 0, true}),
      pins_(processor_.describePins()),
      editor_(plugin, pins_, SplitObjectOptions{moduleIndex, 0, true}) {}

void SplitInstance::open(bool restoreFromPins) {
    processor_.open();
    editor_.open(restoreFromPins);
}

}  // namespace kx::host
