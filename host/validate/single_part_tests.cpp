// The validator's tests of a single-part plug-in.
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "common/module_properties.h"
#include "host/probe/guarded_page.h"
#include "host/probe/realtime_watch.h"
#include "host/run/entry_call.h"
#include "host/validate/foreign_records.h"
#include "host/validate/heap_usage.h"
#include "host/validate/single_part_rig.h"
#include "host/validate/test_case.h"
#include "single_part/interface_codes.h"

namespace kx::host::validate {
namespace {

constexpr int32_t Least = std::numeric_limits<int32_t>::min();
constexpr int32_t Most = std::numeric_limits<int32_t>::max();
constexpr unsigned char Marker = 0xA5;

// The usual life of an instance, as a host lives it.
void normalLife(Session& session, SinglePartRig& rig, int blocks) {
    rig.make();
    ModuleProperties properties{};
    rig.dispatch(ModuleOpcode::GetModuleProperties, 0, 0, reinterpret_cast<intptr_t>(&properties),
                 0.0f);
    rig.setSampleRate(44100.0f);
    rig.setBlockSize(256);
    rig.open();
    rig.sendDefaults();
    for (int block = 0; block < blocks && !session.failed(); ++block) {
        rig.process(0, 256);
    }
    rig.close();
}

void describeEveryIndex(Session& session, const std::string& path) {
    SinglePartRig rig(session, path);
    rig.make();
    const auto askPin = [&](int32_t index, void* record) {
        return rig.dispatch(ModuleOpcode::GetPinDescriptor, index, 0,
                            reinterpret_cast<intptr_t>(record), 0.0f);
    };
    checkSecondWalk(session, static_cast<int32_t>(rig.pins().size()), askPin);
    checkPinDescriptors(session, static_cast<int32_t>(rig.pins().size()), askPin);
    checkModuleProperties(session, [&](void* record) {
        return rig.dispatch(ModuleOpcode::GetModuleProperties, 0, 0,
                            reinterpret_cast<intptr_t>(record), 0.0f);
    });
    rig.close();
}

// Drives an open instance for `blocks` blocks with the transport playing and pin changes:
// every record the host hands over ends where readable memory ends.
void guardedRecords(Session& session, const std::string& path) {
    SinglePartRig rig(session, path);
    rig.make(true);
    rig.open();
    rig.sendDefaults();
    rig.instance().transport().start();
    for (int block = 0; block < 50 * session.strictness() && !session.failed(); ++block) {
        if (block % 5 == 0 && !rig.inputs().empty()) {
            const int32_t pin = rig.inputs()[static_cast<std::size_t>(
                session.uniform(0, static_cast<int64_t>(rig.inputs().size()) - 1))];
            rig.sendEvent(ModuleEvent{rig.instance().sampleClock() + 7, 0, 1,
                                      rig.ordinaryValue(pin), pin, nullptr});
        }
        if (block % 40 == 20) {
            rig.instance().transport().jump(static_cast<double>(session.uniform(0, 1000)) / 7.0);
        }
        rig.process(0, static_cast<int32_t>(session.uniform(1, 512)));
    }
    rig.close();
}

void oddOrder(Session& session, const std::string& path, int which) {
    SinglePartRig rig(session, path);
    rig.make();
    session.bad(BadInput::CallOrder);
    const int32_t pin = rig.inputs().empty() ? 0 : rig.inputs().front();
    switch (which) {
    case 0:  // process calls before open
        for (int block = 0; block < 4; ++block) {
            rig.process(0, 64);
        }
        rig.open();
        break;
    case 1:  // events and pin changes before open
        rig.sendEvent(ModuleEvent{0, 0, 1, rig.ordinaryValue(pin), pin, nullptr});
        rig.sendEvent(ModuleEvent{5, 2, 3, 4, 0, nullptr});
        rig.open();
        break;
    case 2:  // open twice
        rig.open();
        rig.process(0, 64);
        rig.open();
        break;
    case 3:  // clock resync and queue question before open, close without open
        rig.dispatch(ModuleOpcode::ResyncClock, 0, 0, 0, 0.0f);
        rig.dispatch(ModuleOpcode::QueueEmpty, 0, 0, 0, 0.0f);
        rig.close();
        return;
    default:
        break;
    }
    rig.sendDefaults();
    for (int block = 0; block < 20; ++block) {
        rig.process(0, 128);
    }
    rig.close();
}

// A record for a fuzzed dispatcher call: null, or guarded and of the size the opcode's
// interface gives.
intptr_t fuzzPointer(Session& session, SinglePartRig& rig, GuardedPage& page, int32_t opcode) {
    const auto pinCount = static_cast<int32_t>(rig.pins().size());
    if (session.chance(0.2)) {
        session.bad(BadInput::NullPointer);
        return 0;
    }
    switch (opcode) {
    case ModuleOpcode::GetPinDescriptor:
        return reinterpret_cast<intptr_t>(page.room(sizeof(PinDescriptor), Marker));
    case ModuleOpcode::GetModuleProperties:
        return reinterpret_cast<intptr_t>(page.room(sizeof(ModuleProperties), Marker));
    case ModuleOpcode::Event: {
        const int32_t type = session.chance(0.8) ? static_cast<int32_t>(session.uniform(0, 3))
                                                 : session.fuzzInteger();
        const int32_t target = session.chance(0.7)
                                   ? static_cast<int32_t>(session.uniform(0, pinCount))
                                   : session.fuzzInteger();
        // A float pin takes floats: its special values are the special-value group's.
        const int32_t value =
            rig.isFloatInput(target) ? rig.ordinaryValue(target) : session.fuzzInteger();
        const ModuleEvent event{static_cast<uint32_t>(session.fuzzInteger()),
                                type,
                                session.fuzzInteger(),
                                value,
                                target,
                                nullptr};
        return reinterpret_cast<intptr_t>(page.place(&event, HostEventSize));
    }
    default:
        return reinterpret_cast<intptr_t>(page.room(32, Marker));
    }
}

void dispatcherFuzz(Session& session, const std::string& path) {
    SinglePartRig rig(session, path);
    GuardedPage page;
    rig.make();
    const int calls = 2000 + 500 * session.strictness();
    static constexpr int32_t OddOpcodes[] = {-1, 11, 14, 255, Least, Most};
    for (int step = 0; step < calls && !session.failed(); ++step) {
        if (rig.closed()) {
            rig.make();
        }
        if (session.chance(0.25)) {
            const int32_t count = session.chance(0.5)
                                      ? static_cast<int32_t>(session.uniform(0, 64))
                                      : static_cast<int32_t>(session.uniform(0, 2048));
            rig.process(static_cast<int32_t>(session.uniform(0, 16)), count);
            continue;
        }
        int32_t opcode = 0;
        if (session.chance(0.1)) {
            opcode = OddOpcodes[session.uniform(0, 5)];
            session.bad(BadInput::Opcode);
        } else {
            opcode = static_cast<int32_t>(session.uniform(0, 10));
            if (opcode == ModuleOpcode::Close && session.chance(0.9)) {
                opcode = ModuleOpcode::QueueEmpty;
            }
        }
        const int32_t a = session.fuzzInteger();
        const int32_t b = session.fuzzInteger();
        const float f = session.fuzzFloat();
        const intptr_t p = fuzzPointer(session, rig, page, opcode);
        if (opcode == ModuleOpcode::Close) {
            rig.close();
        } else {
            const int32_t result = rig.dispatch(opcode, a, b, p, f);
            if (opcode == ModuleOpcode::Dispatch4 || opcode == ModuleOpcode::Dispatch5 ||
                opcode == ModuleOpcode::QueueEmpty) {
                checkTruthValue(session, "dispatch(" + std::to_string(opcode) + ")", result);
            }
        }
    }
    if (!rig.closed()) {
        rig.close();
    }
}

void processingAt(Session& session, const std::string& path, float rate) {
    SinglePartRig rig(session, path);
    rig.make();
    if (!(rate > 0.0f)) {
        session.bad(BadInput::SampleRate);
    }
    rig.setSampleRate(rate);
    rig.open();
    rig.sendDefaults();
    std::vector<int32_t> sizes = {0, 1, 7, 17, 64, 256, 1024, 1536, 2027, 4096, 16384};
    for (int extra = 0; extra < session.strictness(); ++extra) {
        sizes.push_back(static_cast<int32_t>(session.uniform(1, 8192)));
    }
    for (const int32_t size : sizes) {
        if (size == 0) {
            session.bad(BadInput::BlockSize);
        }
        rig.setBlockSize(size);
        if (session.chance(0.5)) {
            rig.instance().transport().start();
        } else {
            rig.instance().transport().stop();
        }
        for (int block = 0; block < 3 && !session.failed(); ++block) {
            rig.process(static_cast<int32_t>(session.uniform(0, 700)), size);
        }
    }
    rig.close();
}

void events(Session& session, const std::string& path) {
    SinglePartRig rig(session, path);
    rig.make();
    rig.open();
    rig.sendDefaults();
    const auto pinCount = static_cast<int32_t>(rig.pins().size());
    static constexpr int32_t OddValues[] = {0, -1, 5, 7, 32767, -32768, 65540, Least, Most};
    for (int block = 0; block < 100 && !session.failed(); ++block) {
        const uint32_t clock = rig.instance().sampleClock();
        const auto count = static_cast<int32_t>(session.uniform(1, 512));
        const int64_t eventCount = session.uniform(0, 64);
        for (int64_t index = 0; index < eventCount; ++index) {
            ModuleEvent event{
                clock + static_cast<uint32_t>(session.uniform(0, count - 1)), 0, 1, 0, 0, nullptr};
            const int64_t stamp = session.uniform(0, 9);
            if (stamp == 0) {
                event.time = clock - static_cast<uint32_t>(session.uniform(1, 100000));
                session.bad(BadInput::EventStamp);
            } else if (stamp == 1) {
                event.time = clock + static_cast<uint32_t>(count + session.uniform(0, 5000));
            } else if (stamp == 2) {
                event.time = clock;  // equal stamps
            }
            int32_t pin = rig.inputs().empty()
                              ? 0
                              : rig.inputs()[static_cast<std::size_t>(session.uniform(
                                    0, static_cast<int64_t>(rig.inputs().size()) - 1))];
            if (session.chance(0.1)) {
                static constexpr int32_t OddPins[] = {-1, 1000, Least, Most};
                pin = session.chance(0.5) ? pinCount : OddPins[session.uniform(0, 3)];
                session.bad(BadInput::PinIndex);
            }
            event.target = pin;
            const auto& choices = rig.choicesOf(pin);
            if ((!choices.empty() && session.chance(0.8)) || rig.isFloatInput(pin)) {
                event.b = rig.ordinaryValue(pin);
            } else {
                event.b = OddValues[session.uniform(0, 8)];
                session.bad(BadInput::ChoiceValue);
            }
            if (session.chance(0.1)) {
                event.type = static_cast<int32_t>(session.uniform(1, 5));
                session.bad(BadInput::EventType);
            }
            event.a = static_cast<int32_t>(session.uniform(0, 2));
            rig.sendEvent(event);
        }
        rig.process(static_cast<int32_t>(session.uniform(0, 64)), count);
    }
    rig.close();
}

// The host's record with fuzzed fields.
TimeInfo fuzzTimeInfo(Session& session, double& beat) {
    TimeInfo info{};
    static constexpr double OddTempos[] = {0.0, -120.0, 1e-6, 1e-38, 1e-40, 1e9, 1e39, 1e300};
    const int64_t kind = session.uniform(0, 9);
    if (kind < 5) {
        info.tempo = static_cast<double>(session.uniform(20, 999));
    } else if (kind < 8) {
        info.tempo = OddTempos[session.uniform(0, 7)];
        session.bad(BadInput::Tempo);
    } else {
        static constexpr double Specials[] = {
            std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
            -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::denorm_min()};
        info.tempo = Specials[session.uniform(0, 3)];
        session.bad(BadInput::Tempo);
    }
    const int64_t jump = session.uniform(0, 9);
    if (jump == 0) {
        beat -= static_cast<double>(session.uniform(1, 100));
    } else if (jump == 1) {
        beat += static_cast<double>(session.uniform(1, 100000));
    } else if (jump == 2) {
        beat = 9007199254740992.0 - static_cast<double>(session.uniform(0, 100));
        session.bad(BadInput::BeatPosition);
    } else {
        beat += 0.05;
    }
    info.beatPosition = beat;
    const auto flags = static_cast<uint8_t>(session.uniform(0, 255));
    std::memcpy(reinterpret_cast<unsigned char*>(&info) + offsetof(TimeInfo, flags), &flags, 1);
    return info;
}

int64_t edgesOver(SinglePartRig& rig, int blocks) {
    int64_t edges = 0;
    for (int block = 0; block < blocks; ++block) {
        rig.process(0, 441);
        edges += rig.lastEdges();
    }
    return edges;
}

void timeInformation(Session& session, const std::string& path) {
    SinglePartRig rig(session, path);
    rig.make(true);
    rig.setSampleRate(44100.0f);
    rig.open();
    rig.sendDefaults();
    Transport& transport = rig.instance().transport();
    transport.setTempo(120.0);
    transport.start();
    const int64_t saneEdges = edgesOver(rig, 100);  // one second
    double beat = 0.0;
    for (int stretch = 0; stretch < 4 * session.strictness() && !session.failed(); ++stretch) {
        if (session.chance(0.3)) {
            transport.setAnswersNull(true);
            session.bad(BadInput::NoTimeInfo);
            for (int block = 0; block < 20; ++block) {
                rig.process(0, static_cast<int32_t>(session.uniform(1, 1024)));
            }
            transport.setAnswersNull(false);
        }
        for (int block = 0; block < 25; ++block) {
            rig.overrideTimeInfo(fuzzTimeInfo(session, beat));
            rig.process(0, static_cast<int32_t>(session.uniform(1, 1024)));
        }
    }
    // Sane again: after two seconds to settle, the pace of the first second.
    rig.overrideTimeInfo(std::nullopt);
    transport.setTempo(120.0);
    transport.start();
    edgesOver(rig, 200);
    const int64_t edgesAfter = edgesOver(rig, 100);
    if (std::llabs(edgesAfter - saneEdges) > std::max<int64_t>(2, saneEdges / 10)) {
        session.fail("after the fuzzed time information, " + std::to_string(edgesAfter) +
                     " edges in a second at 120 BPM where the first second had " +
                     std::to_string(saneEdges));
    }
    rig.close();
}

// Every entry entered with the stack pointer `misalignment` bytes past a 16-byte boundary.
void misalignedStack(Session& session, const std::string& path, unsigned misalignment) {
    const SinglePartPlugin plugin(path);
    const std::string how = " with the stack misaligned by " + std::to_string(misalignment);
    ModuleRecord* record = session.call("main", "main(null)" + how, [&] {
        return callEntry(plugin.mainEntry(), misalignment, HostCallback{nullptr});
    });
    if (record != nullptr) {
        session.call("dispatch 1", "dispatch(1)" + how, [&] {
            callEntry(record->dispatch, misalignment, record, ModuleOpcode::Close, 0, 0,
                      intptr_t{0}, 0.0f);
        });
    }
    SinglePartRig rig(session, path);
    rig.make();
    rig.misalign(misalignment);
    PinDescriptor descriptor{};
    rig.dispatch(ModuleOpcode::GetPinDescriptor, 0, 0, reinterpret_cast<intptr_t>(&descriptor),
                 0.0f);
    ModuleProperties properties{};
    rig.dispatch(ModuleOpcode::GetModuleProperties, 0, 0, reinterpret_cast<intptr_t>(&properties),
                 0.0f);
    rig.setSampleRate(48000.0f);
    rig.setBlockSize(512);
    rig.open();
    rig.sendDefaults();
    rig.instance().transport().start();
    for (int block = 0; block < 50; ++block) {
        if (block % 10 == 5 && !rig.inputs().empty()) {
            const int32_t pin = rig.inputs().front();
            rig.sendEvent(ModuleEvent{rig.instance().sampleClock() + 3, 0, 1,
                                      rig.ordinaryValue(pin), pin, nullptr});
        }
        rig.process(0, static_cast<int32_t>(session.uniform(1, 512)));
    }
    rig.dispatch(ModuleOpcode::ResyncClock, 0, 0, 0, 0.0f);
    rig.dispatch(ModuleOpcode::QueueEmpty, 0, 0, 0, 0.0f);
    rig.close();
}

void realtimeSafety(Session& session, const std::string& path) {
    if (!realtime::hooked()) {
        session.fail("the allocation and lock hooks are not linked into this program");
        return;
    }
    SinglePartRig rig(session, path);
    rig.make();
    // A host that restores a patch sends its pin values before open.
    for (const int32_t pin : rig.inputs()) {
        rig.sendEvent(ModuleEvent{0, 0, 1, rig.ordinaryValue(pin), pin, nullptr});
    }
    realtime::reset();
    rig.open();
    rig.sendDefaults();
    Transport& transport = rig.instance().transport();
    for (int block = 0; block < 200 * session.strictness(); ++block) {
        if (block % 10 == 0 && !rig.inputs().empty()) {
            const int32_t pin = rig.inputs().front();
            rig.sendEvent(ModuleEvent{rig.instance().sampleClock() + 13, 0, 1,
                                      rig.ordinaryValue(pin), pin, nullptr});
        }
        if (block % 10 == 5 && !rig.inputs().empty()) {
            // A burst: many events, out of order, some behind the clock or past the block.
            const uint32_t clock = rig.instance().sampleClock();
            for (int64_t event = session.uniform(1, 300); event > 0; --event) {
                const auto offset = static_cast<uint32_t>(session.uniform(-50, 20000));
                const auto target = static_cast<int32_t>(session.uniform(-1, 5));
                rig.sendEvent(ModuleEvent{clock + offset,
                                          static_cast<int32_t>(session.uniform(0, 4)), 1,
                                          rig.ordinaryValue(target), target, nullptr});
            }
        }
        if (block % 50 == 25) {
            transport.start();
            transport.jump(static_cast<double>(block) / 3.0);
        } else if (block % 100 == 0) {
            transport.stop();
            transport.setTempo(static_cast<double>(60 + block % 140));
        }
        rig.process(0, static_cast<int32_t>(session.uniform(1, 512)));
    }
    failOnAudioPathCalls(session, {realtime::AudioEntry::Process});
    rig.close();
}

// Every float input takes each special float in turn, then an ordinary value again: the
// outputs, judged as always, are the verdict.
void specialFloats(Session& session, const std::string& path) {
    SinglePartRig rig(session, path);
    rig.make();
    rig.setSampleRate(48000.0f);
    rig.setBlockSize(256);
    rig.open();
    rig.sendDefaults();
    static constexpr float Specials[] = {std::numeric_limits<float>::quiet_NaN(),
                                         std::numeric_limits<float>::infinity(),
                                         -std::numeric_limits<float>::infinity(),
                                         std::numeric_limits<float>::denorm_min(),
                                         -std::numeric_limits<float>::denorm_min(),
                                         1e30f,
                                         -1e30f,
                                         std::numeric_limits<float>::max()};
    for (const int32_t pin : rig.inputs()) {
        if (!rig.isFloatInput(pin)) {
            continue;
        }
        for (const float special : Specials) {
            session.bad(BadInput::Float);
            rig.setNote(", after pin " + std::to_string(pin) + " took " + describeFloat(special));
            rig.sendEvent(ModuleEvent{rig.instance().sampleClock(), 0, 1,
                                      std::bit_cast<int32_t>(special), pin, nullptr});
            for (int block = 0; block < 4 && !session.failed(); ++block) {
                rig.process(0, 256);
            }
            const int32_t value = rig.ordinaryValue(pin);
            rig.setNote(", after pin " + std::to_string(pin) + " took " + describeFloat(special) +
                        ", then " + describeFloat(std::bit_cast<float>(value)));
            rig.sendEvent(ModuleEvent{rig.instance().sampleClock(), 0, 1, value, pin, nullptr});
            for (int block = 0; block < 4 && !session.failed(); ++block) {
                rig.process(0, 256);
            }
        }
    }
    rig.setNote("");
    rig.close();
}

void leaks(Session& session, const std::string& path) {
    SinglePartRig rig(session, path);
    measureLeaks(session, [&] {
        rig.make();
        rig.open();
        rig.sendDefaults();
        rig.process(0, 64);
        rig.close();
    });
}

}  // namespace

std::vector<TestCase> singlePartTests(const std::string& path, const ValidationOptions& options) {
    InterfaceTests tests;
    tests.exports = {"main"};
    tests.loadUseUnload = [path](Session& session) {
        SinglePartRig rig(session, path);
        normalLife(session, rig, 2);
    };
    tests.describe = [path](Session& session) { describeEveryIndex(session, path); };
    tests.guardedWhat = "time information, events, descriptors";
    tests.guarded = [path](Session& session) { guardedRecords(session, path); };
    tests.normalLives = [path](Session& session) {
        SinglePartRig rig(session, path);
        for (int life = 0; life < 3; ++life) {
            normalLife(session, rig, 10);
        }
    };
    tests.normalLifeTests = 1 + options.strictness / 2;
    static constexpr const char* OddOrders[] = {"process before open", "events before open",
                                                "open twice", "close without open"};
    for (int which = 0; which < 4; ++which) {
        tests.oddOrders.emplace_back(
            OddOrders[which], [path, which](Session& session) { oddOrder(session, path, which); });
    }
    tests.dispatcherFuzz = [path](Session& session) { dispatcherFuzz(session, path); };
    tests.sampleRates = {8000.0f,
                         11025.0f,
                         22050.0f,
                         44100.0f,
                         48000.0f,
                         96000.0f,
                         192000.0f,
                         384000.0f,
                         768000.0f,
                         1234.5678f,
                         0.0f,
                         -1.0f,
                         std::numeric_limits<float>::quiet_NaN()};
    tests.processingAt = [path](Session& session, float rate) {
        processingAt(session, path, rate);
    };
    tests.ownGroups = {{"events", "round", 0, [path](Session& session) { events(session, path); }},
                       {"foreign records", "two instances in turn", 10,
                        [path](Session& session) { singlePartForeignRecords(session, path); }},
                       {"time information", "round", 3,
                        [path](Session& session) { timeInformation(session, path); }},
                       {"special float values", "every float input", 100,
                        [path](Session& session) { specialFloats(session, path); }}};
    tests.misaligned = [path](Session& session, unsigned misalignment) {
        misalignedStack(session, path, misalignment);
    };
    tests.realtimeWhat = "process calls with events";
    tests.realtime = [path](Session& session) { realtimeSafety(session, path); };
    tests.leaks = [path](Session& session) { leaks(session, path); };
    return buildTests(tests, options);
}

}  // namespace kx::host::validate
