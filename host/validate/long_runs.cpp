#include "host/validate/long_runs.h"

#include <cstdio>
#include <memory>

#include "host/run/split_processor.h"
#include "host/validate/single_part_rig.h"
#include "host/validate/split_audio.h"
#include "split/interface_codes.h"

namespace kx::host::validate {
namespace {

constexpr float Rate = 48000.0f;
constexpr int32_t Block = 4096;
constexpr Signal LeadIn[] = {Signal::Noise};

// Blocks of the lead-in second, then of the run.
constexpr int LeadInBlocks = static_cast<int>(Rate) / Block + 1;
constexpr int RunBlocks = LongRunSeconds * static_cast<int>(Rate) / Block + 1;

// Where in the run a block starts, for the failure.
std::string at(int block, const char* what) {
    char text[80];
    static_cast<void>(std::snprintf(text, sizeof text, ", %.2f s into the %s",
                                    static_cast<double>(block) * Block / static_cast<double>(Rate),
                                    what));
    return text;
}

const char* nameOf(Signal signal) {
    for (const auto& [each, name] : LongRunSignals) {
        if (each == signal) {
            return name;
        }
    }
    return "signal";
}

}  // namespace

void singlePartLongRun(Session& session, const std::string& path, Signal signal) {
    SinglePartRig rig(session, path);
    rig.make();
    rig.feedSignals(LeadIn);
    rig.setSampleRate(Rate);
    rig.setBlockSize(Block);
    rig.open();
    rig.sendDefaults();
    rig.instance().transport().start();
    for (int block = 0; block < LeadInBlocks && !session.failed(); ++block) {
        rig.setNote(at(block, "lead-in of noise"));
        rig.process(0, Block);
    }
    const Signal mix[] = {signal};
    rig.feedSignals(mix);
    for (int block = 0; block < RunBlocks && !session.failed(); ++block) {
        rig.setNote(at(block, nameOf(signal)));
        rig.process(0, Block);
    }
    rig.setNote("");
    rig.close();
}

void splitLongRun(Session& session, const std::string& path, Signal signal) {
    const SplitPlugin plugin(path);
    auto processor = session.call("makeModule", "makeModule(0, 1)",
                                  [&] { return std::make_unique<SplitProcessor>(plugin); });
    session.call("processing dispatch 6", "describe every pin",
                 [&] { return processor->describePins(); });
    auto audio = std::make_unique<SplitAudio>(session, *processor);
    audio->feedSignals(LeadIn);
    session.call("processing dispatch 2", "processing dispatch(2, f 48000)",
                 [&] { processor->setSampleRate(Rate); });
    session.call("processing dispatch 3", "processing dispatch(3, b " + std::to_string(Block) + ")",
                 [&] { processor->setBlockSize(Block); });
    session.call("processing dispatch 0", "processing dispatch(0)", [&] { processor->open(); });
    const Signal mix[] = {signal};
    for (int block = 0; block < LeadInBlocks + RunBlocks && !session.failed(); ++block) {
        if (block == LeadInBlocks) {
            audio->feedSignals(mix);
        }
        session.call("process entry", "process(" + std::to_string(Block) + ")",
                     [&] { processor->process(Block); });
        audio->judge("process" + (block < LeadInBlocks ? at(block, "lead-in of noise")
                                                       : at(block - LeadInBlocks, nameOf(signal))));
    }
    audio.reset();
    session.call("processing dispatch 1", "processing dispatch(1)",
                 [&] { processor->dispatch(ProcessOpcode::Close); });
}

}  // namespace kx::host::validate
