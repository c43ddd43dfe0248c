// The processing group: blocks of every size at each sample rate, odd rates too.
#include <limits>

#include "host/validate/groups/registry.h"
#include "host/validate/single_part_rig.h"
#include "host/validate/split_rig.h"
#include "single_part/interface_codes.h"
#include "split/interface_codes.h"

namespace kx::host::validate {
namespace {

namespace singlePart {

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

}  // namespace singlePart

namespace split {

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

}  // namespace split

}  // namespace

Group processingGroup() {
    return {"processing",
            "blocks of 0 to 16384 samples at each sample rate, odd ones (0, -1, NaN) too, with "
            "the transport started and stopped; every block's outputs are judged: unwritten, "
            "written outside the block, NaN, infinite, subnormal",
            "the random block sizes of a single-part plug-in (one per step)",
            [](const PluginUnderTest& plugin, const ValidationOptions&) {
                const bool singlePart = plugin.kind == PluginInterface::SinglePart;
                const std::vector<float> rates =
                    singlePart ? std::vector<float>{8000.0f,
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
                                                    std::numeric_limits<float>::quiet_NaN()}
                               : std::vector<float>{8000.0f,
                                                    44100.0f,
                                                    768000.0f,
                                                    1234.5678f,
                                                    0.0f,
                                                    -1.0f,
                                                    std::numeric_limits<float>::quiet_NaN()};
                std::vector<GroupTest> tests;
                tests.reserve(rates.size());
                for (const float rate : rates) {
                    tests.push_back({"sample rate " + describeFloat(rate), 0,
                                     [path = plugin.path, singlePart, rate](Session& session) {
                                         if (singlePart) {
                                             singlePart::processingAt(session, path, rate);
                                         } else {
                                             split::processingAt(session, path, rate);
                                         }
                                     }});
                }
                return tests;
            }};
}

}  // namespace kx::host::validate
