#include "host/run/split_editor.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <utility>

#include "host/run/host_error.h"
#include "host/run/plugin_calls.h"
#include "host/run/record_callback.h"
#include "split/interface_codes.h"

namespace kx::host {
namespace {

constexpr RecordFamily Editors{EditorOpcode::Close, "the editor object is closed",
                               PluginEntry::EditorDispatcher};

// The host's callback for editor objects.
constexpr HostCallback AnswerEditor = &answerByRecord<SplitEditor, CalledKind::Editor>;

// Notices nested inside writes caused by notices: beyond this depth the host stops echoing.
constexpr int32_t MaxEchoDepth = 8;

}  // namespace

SplitEditor::SplitEditor(const SplitPlugin& plugin, SplitPinStore& pins,
                         const SplitObjectOptions& options)
    : library_(plugin.library()), record_(Editors, plugin.file()), pins_(pins) {
    void* record =
        plugin.makeModule(options.moduleIndex, ModuleKind::Editor,
                          options.withCallback ? AnswerEditor : nullptr, options.hostData);
    if (record == nullptr) {
        throw HostError(plugin.path() + ": makeModule made no editor object");
    }
    record_.hold(static_cast<EditorRecord*>(record), this);
}

// Closed here, while everything the object's last calls of the host reach is still there.
SplitEditor::~SplitEditor() { record_.closeQuietly(); }

int32_t SplitEditor::dispatch(int32_t opcode, int32_t a, int32_t b, intptr_t p, float f) {
    const int32_t result = record_.dispatch(opcode, a, b, p, f, probes_.misalignment());
    probes_.dispatched();
    return result;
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
    EditorRecord* const record = record_.get();
    if (record == nullptr) {
        return;
    }
    if (echoDepth_ >= MaxEchoDepth) {
        ++echoesCut_;
        return;
    }
    ++echoed_;
    ++echoDepth_;
    const PluginCall call(record_.file(), PluginEntry::EditorDispatcher, EditorOpcode::PinChange);
    record->dispatch(record, EditorOpcode::PinChange, index, 0, 0, 0.0f);
    --echoDepth_;
}

int32_t SplitEditor::writeWideText(int32_t index, int32_t room, intptr_t p) const noexcept {
    if (!pins_.has(index) || room <= 0 || p == 0) {
        return 0;
    }
    const std::u16string& text = pins_.wideText(index);
    auto* buffer = reinterpret_cast<char16_t*>(p);
    const std::size_t length = std::min(text.size(), static_cast<std::size_t>(room) - 1);
    std::copy_n(text.begin(), length, buffer);
    buffer[length] = u'\0';
    return static_cast<int32_t>(length + 1);
}

intptr_t SplitEditor::narrowText(int32_t index) noexcept {
    // The host keeps the text; its address stays good until the pin's text changes.
    static const char empty[] = "";
    const char* text = pins_.has(index) ? pins_.text(index).c_str() : empty;
    return reinterpret_cast<intptr_t>(
        probes_.handOver(text, std::strlen(text) + 1, Handover::Text));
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
    const ProbeList::HostSide hostSide(probes_);
    HostCall call{opcode, a, b, p, f, 0, 0};
    if (probes_.admits(call)) {
        call.result = ownAnswer(opcode, a, b, p, f);
    }
    probes_.answered(call);
    log_.record(call);
    // A write's notice goes out from inside the write, once the write itself is logged, so
    // that the log keeps the order in which the calls were made.
    if (const int32_t echoed = std::exchange(echoPin_, -1); echoed >= 0) {
        echo(echoed);
    }
    return call.result;
}

}  // namespace kx::host
