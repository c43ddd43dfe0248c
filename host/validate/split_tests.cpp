// The validator's tests of a split plug-in.
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "host/probe/audio_path_watch.h"
#include "host/probe/guarded_page.h"
#include "host/probe/guarded_records.h"
#include "host/probe/misaligned_calls.h"
#include "host/probe/realtime_watch.h"
#include "host/run/entry_call.h"
#include "host/run/split_host.h"
#include "host/validate/foreign_records.h"
#include "host/validate/heap_usage.h"
#include "host/validate/switch_invariant.h"
#include "host/validate/test_case.h"
#include "split/interface_codes.h"

namespace kx::host::validate {
namespace {

constexpr int32_t Least = std::numeric_limits<int32_t>::min();
constexpr int32_t Most = std::numeric_limits<int32_t>::max();
constexpr unsigned char Marker = 0xA5;

std::string callText(const char* side, int32_t opcode, int32_t a, int32_t b, intptr_t p, float f) {
    return std::string(side) + "(" + std::to_string(opcode) + ", a " + std::to_string(a) + ", b " +
           std::to_string(b) + ", p " + (p == 0 ? "null" : "record") + ", f " + describeFloat(f) +
           ")";
}

// Both objects of one instance under test, every call through the session.
class SplitRig {
public:
    SplitRig(Session& session, const std::string& path) : session_(session), plugin_(path) {}

    void make(bool guarded = false) {
        dropEditor();
        processorProbes_ = {};
        processor_.reset();
        ModuleProperties properties{};
        session_.call("getModuleProperties", "getModuleProperties(0)",
                      [&] { return plugin_.getModuleProperties(0, &properties); });
        id_ = properties.id != nullptr && validText(properties.id) ? properties.id : "";
        processor_ = session_.call("makeModule", "makeModule(0, 1)",
                                   [&] { return std::make_unique<SplitProcessor>(plugin_); });
        processorProbes_.watch = std::make_unique<AudioPathWatch>(*processor_);
        if (guarded) {
            processorProbes_.guarded = std::make_unique<GuardedRecords>(*processor_);
        }
        const auto& pins = session_.call("processing dispatch 6", "describe every pin",
                                         [&] { return processor_->describePins(); });
        store_ = SplitPinStore(pins);
        descriptors_ = pins;
        makeEditor(guarded);
    }

    void makeEditor(bool guarded = false) {
        dropEditor();
        editor_ = session_.call("makeModule", "makeModule(0, 2)",
                                [&] { return std::make_unique<SplitEditor>(plugin_, store_); });
        if (guarded) {
            editorProbes_.guarded = std::make_unique<GuardedRecords>(*editor_);
        }
    }

    // Every later entry call of both objects with the stack this many bytes past a 16-byte
    // boundary.
    void misalign(unsigned misalignment) {
        processorProbes_.misaligned = std::make_unique<MisalignedCalls>(*processor_, misalignment);
        editorProbes_.misaligned = std::make_unique<MisalignedCalls>(*editor_, misalignment);
    }

    int32_t processingDispatch(int32_t opcode, int32_t a, int32_t b, intptr_t p, float f) {
        return session_.call("processing dispatch " + std::to_string(opcode),
                             callText("processing dispatch", opcode, a, b, p, f),
                             [&] { return processor_->dispatch(opcode, a, b, p, f); });
    }
    int32_t editorDispatch(int32_t opcode, int32_t a, int32_t b, intptr_t p, float f) {
        return session_.call("editor dispatch " + std::to_string(opcode),
                             callText("editor dispatch", opcode, a, b, p, f),
                             [&] { return editor_->dispatch(opcode, a, b, p, f); });
    }
    void openProcessor() {
        session_.call("processing dispatch 0", "processing dispatch(0)",
                      [&] { processor_->open(); });
    }
    void openEditor(bool restore) {
        session_.call("editor dispatch 0",
                      std::string("editor dispatch(0, a ") + (restore ? "1" : "0") + ")",
                      [&] { editor_->open(restore); });
    }
    void process(int32_t count) {
        session_.call("process entry", "process(" + std::to_string(count) + ")", [&] {
            if (processor_->opened()) {
                processor_->process(count);
            } else if (auto entry = processor_->record()->process) {
                // The host would not call an object that is not open; the entry is called as
                // it stands, on the audio path all the same.
                const ProbeList::AudioPathCall audio(processor_->probes(), AudioEntry::Process);
                entry(processor_->record()->owner);
            }
        });
    }
    void sendEvent(const ProcessEvent& event) {
        session_.call("event entry",
                      "event entry({time " + std::to_string(event.time) + ", type " +
                          std::to_string(event.type) + ", a " + std::to_string(event.a) + ", b " +
                          std::to_string(event.b) + ", target " + std::to_string(event.target) +
                          "})",
                      [&] {
                          // An open object gets the event as the host hands it over: guarded
                          // and misaligned as the rig is set; one not open through its entry
                          // as it stands.
                          if (processor_->opened()) {
                              processor_->sendEvent(event);
                              return;
                          }
                          ProcessEvent copy = event;
                          const ProbeList::AudioPathCall audio(processor_->probes(),
                                                               AudioEntry::EventDelivery);
                          processor_->record()->event(processor_->record()->owner, &copy);
                      });
    }
    void notify(int32_t pin) { editorDispatch(EditorOpcode::PinChange, pin, 0, 0, 0.0f); }
    void userSets(int32_t pin, float value) {
        store_.setFloat(pin, value);
        notify(pin);
    }
    void close() {
        if (editor_ && !editor_->closed()) {
            editorDispatch(EditorOpcode::Close, 0, 0, 0, 0.0f);
        }
        if (processor_ && !processor_->closed()) {
            processingDispatch(ProcessOpcode::Close, 0, 0, 0, 0.0f);
        }
        dropEditor();
        processorProbes_ = {};
        processor_.reset();
    }

    const SplitPlugin& plugin() const noexcept { return plugin_; }
    SplitProcessor& processor() { return *processor_; }
    SplitEditor& editor() { return *editor_; }
    SplitPinStore& store() noexcept { return store_; }
    const std::vector<PinDescriptor>& descriptors() const noexcept { return descriptors_; }
    // Module 0's id as make() found it; empty when it gave none or no valid text.
    const std::string& moduleId() const noexcept { return id_; }

private:
    // The probes on one object: made after it, gone before it.
    struct Probes {
        std::unique_ptr<AudioPathWatch> watch;
        std::unique_ptr<GuardedRecords> guarded;
        std::unique_ptr<MisalignedCalls> misaligned;
    };

    void dropEditor() {
        editorProbes_ = {};
        editor_.reset();
    }

    Session& session_;
    SplitPlugin plugin_;
    std::unique_ptr<SplitProcessor> processor_;
    Probes processorProbes_;
    SplitPinStore store_;
    std::unique_ptr<SplitEditor> editor_;
    Probes editorProbes_;
    std::vector<PinDescriptor> descriptors_;
    std::string id_;
};

void normalLife(Session& session, SplitRig& rig, int blocks) {
    rig.make();
    rig.processingDispatch(ProcessOpcode::SetSampleRate, 0, 0, 0, 48000.0f);
    rig.processingDispatch(ProcessOpcode::SetBlockSize, 0, 256, 0, 0.0f);
    rig.openProcessor();
    rig.openEditor(session.chance(0.5));
    for (int block = 0; block < blocks; ++block) {
        rig.process(256);
    }
    rig.close();
}

void describeEveryIndex(Session& session, const std::string& path) {
    SplitRig rig(session, path);
    rig.make();
    const auto askPin = [&](int32_t index, void* record) {
        return rig.processingDispatch(ProcessOpcode::GetPinDescriptor, index, 0,
                                      reinterpret_cast<intptr_t>(record), 0.0f);
    };
    checkSecondWalk(session, static_cast<int32_t>(rig.descriptors().size()), askPin);
    checkPinDescriptors(session, static_cast<int32_t>(rig.descriptors().size()), askPin);
    for (const int32_t module : {0, 1, -1, std::numeric_limits<int32_t>::max()}) {
        checkModuleProperties(session, [&](void* record) {
            return session.call("getModuleProperties",
                                "getModuleProperties(" + std::to_string(module) + ")", [&] {
                                    return rig.plugin().getModuleProperties(
                                        module, static_cast<ModuleProperties*>(record));
                                });
        });
    }
    rig.close();
}

void sendSomeEvent(Session& session, SplitRig& rig) {
    const auto count = static_cast<int32_t>(rig.descriptors().size());
    int32_t target = static_cast<int32_t>(session.uniform(0, count));
    if (session.chance(0.2)) {
        target = session.fuzzInteger();
        session.bad(BadInput::PinIndex);
    }
    const int32_t type = session.chance(0.7) ? 0 : (session.chance(0.5) ? 2 : 99);
    rig.sendEvent(ProcessEvent{rig.processor().sampleClock(), type, session.fuzzInteger(),
                               session.fuzzInteger(), target, 0});
}

void guardedRecords(Session& session, const std::string& path) {
    SplitRig rig(session, path);
    rig.make(true);
    rig.openProcessor();
    rig.openEditor(true);
    const auto count = static_cast<int32_t>(rig.descriptors().size());
    for (int step = 0; step < 50 * session.strictness() && !session.failed(); ++step) {
        sendSomeEvent(session, rig);
        rig.userSets(static_cast<int32_t>(session.uniform(0, count - 1)), 1.0f);
        rig.process(64);
    }
    rig.close();
    failOnStrayCalls(session, "in events, pin changes and blocks");
}

void oddOrder(Session& session, const std::string& path, int which) {
    SplitRig rig(session, path);
    rig.make();
    session.bad(BadInput::CallOrder);
    switch (which) {
    case 0:  // process and events before open
        rig.process(64);
        sendSomeEvent(session, rig);
        rig.openProcessor();
        break;
    case 1:  // notices before the editor opens
        rig.notify(0);
        rig.notify(3);
        rig.openProcessor();
        break;
    case 2:  // both opened twice
        rig.openProcessor();
        rig.openProcessor();
        rig.openEditor(false);
        break;
    default:  // closed without open
        rig.close();
        return;
    }
    rig.openEditor(true);
    for (int block = 0; block < 10; ++block) {
        rig.process(128);
    }
    rig.close();
}

void dispatcherFuzz(Session& session, const std::string& path) {
    SplitRig rig(session, path);
    GuardedPage page;
    rig.make();
    static constexpr int32_t OddOpcodes[] = {-1, 14, 255, Least, Most};
    const int calls = 2000 + 500 * session.strictness();
    for (int step = 0; step < calls && !session.failed(); ++step) {
        int32_t opcode = static_cast<int32_t>(session.uniform(0, 13));
        if (session.chance(0.1)) {
            opcode = OddOpcodes[session.uniform(0, 4)];
            session.bad(BadInput::Opcode);
        }
        if (opcode == 1) {
            opcode = 10;  // close is the lifecycle's
        }
        const int32_t a = session.fuzzInteger();
        int32_t b = session.fuzzInteger();
        if (opcode == ProcessOpcode::SetBlockSize && b > SplitProcessor::MaxBufferSamples) {
            // The object rightly fills as many samples as it is told: no host sends a block
            // larger than the buffers it hands out.
            b = static_cast<int32_t>(session.uniform(1, SplitProcessor::MaxBufferSamples));
        }
        const float f = session.fuzzFloat();
        intptr_t p = 0;
        if (session.chance(0.8)) {
            p = reinterpret_cast<intptr_t>(page.room(sizeof(PinDescriptor), Marker));
        } else {
            session.bad(BadInput::NullPointer);
        }
        if (session.chance(0.5)) {
            rig.processingDispatch(opcode, a, b, p, f);
        } else {
            const int32_t result = rig.editorDispatch(opcode, a, b, p, f);
            if (opcode == EditorOpcode::Dispatch10) {
                checkTruthValue(session, "editor dispatch(10)", result);
            }
        }
        if (session.chance(0.1)) {
            rig.process(static_cast<int32_t>(session.uniform(0, 1024)));
        }
    }
    rig.close();
}

// Exactly one switch on is the panel switch's own promise, not the interface's: other split
// modules pair float inputs with boolean outputs for other ends (a row of level lights), so
// a module is held to it only when it names itself the switch and has the switch's layout.
constexpr const char* ExclusiveSwitchId = "Nivo PanelSwitch 6";

bool isTheExclusiveSwitch(const std::string& id, const std::vector<PinDescriptor>& pins) {
    if (id != ExclusiveSwitchId) {
        return false;
    }
    if (pins.size() < 4 || pins.size() % 2 != 0) {
        return false;
    }
    for (std::size_t pin = 0; pin < pins.size(); pin += 2) {
        if (pins[pin].datatype != PinDatatype::Float ||
            pins[pin + 1].datatype != PinDatatype::Boolean) {
            return false;
        }
    }
    return true;
}

void switchSequences(Session& session, const std::string& path) {
    SplitRig rig(session, path);
    rig.make();
    rig.openProcessor();
    rig.openEditor(false);
    const auto count = static_cast<int32_t>(rig.descriptors().size());
    static constexpr float Values[] = {0.0f,    1.0f, 0.5f,
                                       0.4999f, 0.3f, std::numeric_limits<float>::quiet_NaN()};
    for (int step = 0; step < 200 && !session.failed(); ++step) {
        const int64_t what = session.uniform(0, 9);
        if (what < 5) {
            const auto pin = static_cast<int32_t>(2 * session.uniform(0, count / 2 - 1));
            rig.userSets(pin, Values[session.uniform(0, 5)]);
        } else if (what < 7) {
            rig.notify(static_cast<int32_t>(session.uniform(-2, count + 2)));
        } else if (what < 8) {
            static constexpr WriteEcho Echoes[] = {WriteEcho::Off, WriteEcho::Every,
                                                   WriteEcho::OnChange};
            rig.editor().setWriteEcho(Echoes[session.uniform(0, 2)]);
        } else {
            // A patch restored: pin values of any kind, then a new editor that restores.
            for (int32_t pin = 0; pin < count; pin += 2) {
                rig.store().setFloat(pin, Values[session.uniform(0, 5)]);
                rig.store().setBool(pin + 1, session.chance(0.5));
            }
            rig.editorDispatch(EditorOpcode::Close, 0, 0, 0, 0.0f);
            rig.makeEditor();
            rig.openEditor(true);
        }
        std::string why;
        if (!exclusiveSelection(rig.store(), &why)) {
            session.fail("after step " + std::to_string(step + 1) + ": " + why);
        }
    }
    rig.close();
}

// Every entry entered with the stack pointer `misalignment` bytes past a 16-byte boundary.
void misalignedStack(Session& session, const std::string& path, unsigned misalignment) {
    const std::string how = " with the stack misaligned by " + std::to_string(misalignment);
    SplitRig rig(session, path);
    const auto& library = *rig.plugin().library();
    const auto properties =
        reinterpret_cast<GetModulePropertiesEntry>(library.requireSymbol("getModuleProperties"));
    const auto makeModule = reinterpret_cast<MakeModuleEntry>(library.requireSymbol("makeModule"));
    ModuleProperties record{};
    session.call("getModuleProperties", "getModuleProperties(0)" + how,
                 [&] { return callEntry(properties, misalignment, int32_t{0}, &record); });
    for (const int32_t kind : {ModuleKind::Process, ModuleKind::Editor}) {
        void* made =
            session.call("makeModule", "makeModule(0, " + std::to_string(kind) + ")" + how, [&] {
                return callEntry(makeModule, misalignment, int32_t{0}, kind, HostCallback{nullptr},
                                 uint32_t{0});
            });
        if (made == nullptr) {
            session.fail("makeModule made no object" + how);
        } else if (kind == ModuleKind::Process) {
            auto* processRecord = static_cast<ProcessRecord*>(made);
            callEntry(processRecord->dispatch, misalignment, processRecord, ProcessOpcode::Close, 0,
                      0, intptr_t{0}, 0.0f);
        } else {
            auto* editorRecord = static_cast<EditorRecord*>(made);
            callEntry(editorRecord->dispatch, misalignment, editorRecord, EditorOpcode::Close, 0, 0,
                      intptr_t{0}, 0.0f);
        }
    }
    rig.make();
    rig.misalign(misalignment);
    PinDescriptor descriptor{};
    rig.processingDispatch(ProcessOpcode::GetPinDescriptor, 0, 0,
                           reinterpret_cast<intptr_t>(&descriptor), 0.0f);
    rig.processingDispatch(ProcessOpcode::SetSampleRate, 0, 0, 0, 48000.0f);
    rig.processingDispatch(ProcessOpcode::GetBindingInfo, 0, 0, 0, 0.0f);
    rig.openProcessor();
    rig.openEditor(true);
    const auto count = static_cast<int32_t>(rig.descriptors().size());
    for (int step = 0; step < 50; ++step) {
        rig.userSets(static_cast<int32_t>(session.uniform(0, count - 1)), 1.0f);
        sendSomeEvent(session, rig);
        rig.process(64);
    }
    rig.close();
}

void realtimeSafety(Session& session, const std::string& path) {
    if (!realtime::hooked()) {
        session.fail("the allocation and lock hooks are not linked into this program");
        return;
    }
    SplitRig rig(session, path);
    rig.make();
    rig.openProcessor();
    rig.openEditor(false);
    realtime::reset();
    for (int block = 0; block < 200 * session.strictness(); ++block) {
        sendSomeEvent(session, rig);
        rig.process(static_cast<int32_t>(session.uniform(1, 512)));
    }
    failOnAudioPathCalls(session,
                         {realtime::AudioEntry::Process, realtime::AudioEntry::EventDelivery});
    rig.close();
}

void processingAt(Session& session, const std::string& path, float rate) {
    SplitRig rig(session, path);
    rig.make();
    if (!(rate > 0.0f)) {
        session.bad(BadInput::SampleRate);
    }
    rig.processingDispatch(ProcessOpcode::SetSampleRate, 0, 0, 0, rate);
    rig.openProcessor();
    rig.openEditor(false);
    for (const int32_t size : {0, 1, 7, 17, 64, 256, 1024, 1536, 2027, 4096, 16384}) {
        rig.processingDispatch(ProcessOpcode::SetBlockSize, 0, size, 0, 0.0f);
        rig.process(size);
    }
    rig.close();
}

void leaks(Session& session, const std::string& path) {
    SplitRig rig(session, path);
    measureLeaks(session, [&] { normalLife(session, rig, 1); });
}

}  // namespace

std::vector<TestCase> splitTests(const std::string& path, const ValidationOptions& options) {
    InterfaceTests tests;
    tests.exports = {"getModuleProperties", "makeModule"};
    tests.loadUseUnload = [path](Session& session) {
        SplitRig rig(session, path);
        normalLife(session, rig, 2);
    };
    tests.describe = [path](Session& session) { describeEveryIndex(session, path); };
    tests.guardedWhat = "events, descriptors, texts";
    tests.guarded = [path](Session& session) { guardedRecords(session, path); };
    tests.normalLives = [path](Session& session) {
        SplitRig rig(session, path);
        for (int life = 0; life < 3; ++life) {
            normalLife(session, rig, 10);
        }
    };
    static constexpr const char* OddOrders[] = {"process and events before open",
                                                "notices before open", "open twice",
                                                "close without open"};
    for (int which = 0; which < 4; ++which) {
        tests.oddOrders.emplace_back(
            OddOrders[which], [path, which](Session& session) { oddOrder(session, path, which); });
    }
    tests.dispatcherFuzz = [path](Session& session) { dispatcherFuzz(session, path); };
    tests.sampleRates = {8000.0f,
                         44100.0f,
                         768000.0f,
                         1234.5678f,
                         0.0f,
                         -1.0f,
                         std::numeric_limits<float>::quiet_NaN()};
    tests.processingAt = [path](Session& session, float rate) {
        processingAt(session, path, rate);
    };
    tests.ownGroups = {{"switch invariant", "sequence", 0, [path](Session& session) {
                            SplitRig probe(session, path);
                            probe.make();
                            const bool isSwitch =
                                isTheExclusiveSwitch(probe.moduleId(), probe.descriptors());
                            probe.close();
                            if (isSwitch) {
                                switchSequences(session, path);
                            }
                        }}};
    tests.misaligned = [path](Session& session, unsigned misalignment) {
        misalignedStack(session, path, misalignment);
    };
    tests.realtimeWhat = "process calls and event deliveries";
    tests.realtime = [path](Session& session) { realtimeSafety(session, path); };
    tests.leaks = [path](Session& session) { leaks(session, path); };
    return buildTests(tests, options);
}

}  // namespace kx::host::validate
