// The time information group: fuzzed time information, then the clock's pace after it.
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "host/validate/groups/registry.h"
#include "host/validate/single_part_rig.h"

namespace kx::host::validate {
namespace {

namespace singlePart {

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
    rig.make(Guarding::Handed);
    // The pace is compared between two seconds: the inputs carry the same in both.
    static constexpr Signal Silent[] = {Signal::Silence};
    rig.feedSignals(Silent);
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

}  // namespace singlePart

}  // namespace

Group timeInformationGroup() {
    return {"time information",
            "time information with odd tempos and beat positions, jumps, odd flags and none at "
            "all; after it, at 120 BPM again, the first output keeps the pace of the first "
            "second (single-part plug-ins)",
            "the rounds (one more every three steps) and the stretches in each (4 per step)",
            [](const PluginUnderTest& plugin, const ValidationOptions& options) {
                std::vector<GroupTest> tests;
                if (plugin.kind != PluginInterface::SinglePart) {
                    return tests;
                }
                for (int round = 0; round < 1 + options.strictness / 3; ++round) {
                    tests.push_back({"round " + std::to_string(round + 1), round,
                                     byInterface(plugin, singlePart::timeInformation, nullptr)});
                }
                return tests;
            }};
}

}  // namespace kx::host::validate
