#include "host/validate/split_checks.h"

#include <cstring>
#include <optional>

#include "host/run/host_probe.h"
#include "host/run/record_callback.h"
#include "host/validate/event_kinds.h"
#include "host/validate/split_pair.h"
#include "split/interface_codes.h"

namespace kx::host::validate {
namespace {

std::string times(int32_t count) { return count == 1 ? "once" : std::to_string(count) + " times"; }

// The editors' writes from records the host does not hold, so far.
int32_t unheldWrites() noexcept {
    return UnheldCalls::count(CalledKind::Editor, EditorService::SetValue) +
           UnheldCalls::count(CalledKind::Editor, EditorService::SetText);
}

// Counts an editor's writes while the host has not opened it.
class WritesBeforeOpen final : public HostProbe {
public:
    explicit WritesBeforeOpen(SplitEditor& editor) : HostProbe(editor.probes()) {}
    void answered(HostCall& call) noexcept override {
        if (!opened &&
            (call.opcode == EditorService::SetValue || call.opcode == EditorService::SetText)) {
            ++writes;
            pin = call.a;
        }
    }
    bool opened = false;
    int32_t writes = 0;
    int32_t pin = -1;
};

// Watches a processing object's service 22 against its record's process entry, and the pin
// updates it posts against its pin table.
class ProcessorWatch final : public HostProbe {
public:
    explicit ProcessorWatch(SplitProcessor& processor)
        : HostProbe(processor.probes()),
          processor_(processor),
          known_(processor.record()->process) {}

    void answered(HostCall& call) noexcept override {
        ProcessRecord* const record = processor_.record();
        if (call.opcode == ProcessService::ProcessChanged && record != nullptr) {
            if (record->process == known_) {
                ++unchangedNotices;
            }
            known_ = record->process;
        }
        if (call.opcode == ProcessService::PinCount) {
            pinCount = call.result;
        }
        if (call.opcode == ProcessService::PostEvent && call.p != 0 && !outside) {
            ProcessEvent event{};
            std::memcpy(&event, reinterpret_cast<const void*>(call.p), sizeof event);
            if (event.type == ProcessEventType::PinUpdate &&
                (event.target < 0 || event.target >= pinCount)) {
                outside = event;
            }
        }
    }

    // True when the record holds another entry than the host was told of.
    bool changedUntold() const noexcept {
        return processor_.record() != nullptr && processor_.record()->process != known_;
    }
    void acceptEntry() noexcept {
        if (processor_.record() != nullptr) {
            known_ = processor_.record()->process;
        }
    }

    int32_t unchangedNotices = 0;
    int32_t pinCount = 0;
    std::optional<ProcessEvent> outside;

private:
    SplitProcessor& processor_;
    ObjectFunction known_;
};

// Opens the pair and drives it: every kind of event, then blocks of every size;
// `afterBlock` runs after each call that may make the module bind or post.
template <class Check>
void driveProcessor(Session& session, SplitPair& pair, Check afterBlock) {
    pair.openProcessor();
    afterBlock("open");
    pair.openEditor();
    sendEveryKindOfEvent(pair);
    afterBlock("the events of every kind");
    for (int block = 0; block < 16 * session.strictness() && !session.failed(); ++block) {
        pair.process(static_cast<int32_t>(session.uniform(1, 512)));
        afterBlock("block " + std::to_string(block + 1));
    }
}

}  // namespace

void editorWritesOnlyWhileOpen(Session& session, const std::string& path) {
    const SplitPlugin plugin(path);
    const int32_t unheldBefore = unheldWrites();
    SplitPair pair(session, plugin);
    if (const int32_t early = unheldWrites() - unheldBefore; early > 0) {
        session.fail("the editor object wrote its pins " + times(early) +
                     " while makeModule made it, before the host held its record (and "
                     "before it was opened)");
    }
    WritesBeforeOpen watch(pair.editor());
    pair.openProcessor();
    for (int block = 0; block < 4; ++block) {
        pair.process(64);
    }
    if (watch.writes > 0) {
        session.fail("the editor object wrote pin " + std::to_string(watch.pin) + " " +
                     times(watch.writes) +
                     " before it was opened, while the processing object opened and ran");
    }
    watch.opened = true;
    pair.openEditor();
    sendEveryKindOfEvent(pair);
    pair.closeEditor();
    const int32_t unheldAtClose = unheldWrites();
    // The processing object goes on alone, as it does when a host closes the editor only.
    for (const int32_t position : pair.positions()) {
        pair.sendEvent(ProcessEvent{pair.processor().sampleClock(), ProcessEventType::PinUpdate,
                                    ProcessPinState::ChangedOnce, 0, position, 0});
        pair.process(64);
    }
    pair.close();
    if (const int32_t late = unheldWrites() - unheldAtClose; late > 0) {
        session.fail("the editor object wrote its pins " + times(late) +
                     " after it was closed, through a record the host no longer holds");
    }
}

void processBindingChanges(Session& session, const std::string& path) {
    const SplitPlugin plugin(path);
    SplitPair pair(session, plugin);
    ProcessorWatch watch(pair.processor());
    driveProcessor(session, pair, [&](const std::string& when) {
        if (watch.unchangedNotices > 0) {
            session.fail("after " + when + ": the processing object said " +
                         times(watch.unchangedNotices) +
                         " that its process entry changed (service 22) while the entry "
                         "held the same function: it bound its process function twice");
            watch.unchangedNotices = 0;
        }
        if (watch.changedUntold()) {
            session.fail("after " + when +
                         ": the processing object's process entry changed without service 22, "
                         "so a host keeps calling the function it had before");
            watch.acceptEntry();
        }
    });
    pair.close();
}

void postedEventsInsideThePinTable(Session& session, const std::string& path) {
    const SplitPlugin plugin(path);
    SplitPair pair(session, plugin);
    ProcessorWatch watch(pair.processor());
    driveProcessor(session, pair, [&](const std::string& when) {
        if (watch.outside && !session.failed()) {
            session.fail("after " + when + ": the processing object posted (service 19) " +
                         describeEvent(*watch.outside) + ", a pin update for pin " +
                         std::to_string(watch.outside->target) + ", outside its pin table of " +
                         std::to_string(watch.pinCount) + " pins (service 14)");
        }
    });
    pair.close();
}

void editorEchoFallsQuiet(Session& session, const std::string& path) {
    const SplitPlugin plugin(path);
    SplitPair pair(session, plugin);
    pair.open();
    SplitEditor& editor = pair.editor();
    for (const WriteEcho echo : {WriteEcho::Every, WriteEcho::OnChange}) {
        editor.setWriteEcho(echo);
        for (std::size_t index = 0; index < pair.descriptors().size() && !session.failed();
             ++index) {
            const auto pin = static_cast<int32_t>(index);
            const PinDescriptor& descriptor = pair.descriptors()[index];
            if (descriptor.datatype == PinDatatype::Audio) {
                continue;
            }
            const int32_t cutBefore = editor.echoesCut();
            if (descriptor.datatype == PinDatatype::Text) {
                pair.userSetsText(pin, "a");
            } else {
                for (const int32_t value : valuesInUse(descriptor, {})) {
                    pair.userSets(pin, value);
                }
            }
            if (editor.echoesCut() > cutBefore) {
                const auto writes = editor.log().withOpcode(EditorService::SetValue);
                session.fail(
                    std::string("with the host echoing ") +
                    (echo == WriteEcho::Every ? "every write" : "every write that changes a pin") +
                    ", the editor object wrote again at every echo of its own write (pin " +
                    std::to_string(writes.empty() ? -1 : writes.back().a) + " last) after pin " +
                    std::to_string(pin) +
                    " changed: the host stopped it after 8 nested notices; without a limit this "
                    "never ends");
            }
        }
    }
    pair.close();
}

}  // namespace kx::host::validate
