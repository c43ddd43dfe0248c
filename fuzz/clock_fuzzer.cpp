// Drives the clock through the reference host from a byte string: dispatcher calls, events,
// time information and process calls. Besides the sanitizers' findings, a block that leaves
// a sample unwritten, writes outside its indexes or gives a NaN, infinite or subnormal
// sample is a finding.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/module_properties.h"
#include "common/time_info.h"
#include "fuzz/fuzz_input.h"
#include "host/probe/block_checker.h"
#include "host/probe/guarded_page.h"
#include "host/probe/guarded_records.h"
#include "host/probe/time_info_override.h"
#include "host/run/host_error.h"
#include "host/run/single_part_host.h"
#include "single_part/interface_codes.h"

namespace {

using kx::fuzz::FuzzInput;

intptr_t recordFor(FuzzInput& input, kx::host::GuardedPage& page, int32_t opcode) {
    if (input.byte() % 4 == 0) {
        return 0;
    }
    switch (opcode) {
    case kx::ModuleOpcode::GetPinDescriptor:
        return reinterpret_cast<intptr_t>(page.room(sizeof(kx::PinDescriptor), 0xA5));
    case kx::ModuleOpcode::GetModuleProperties:
        return reinterpret_cast<intptr_t>(page.room(sizeof(kx::ModuleProperties), 0xA5));
    case kx::ModuleOpcode::Event: {
        const kx::ModuleEvent event{input.word32(),  input.integer(), input.integer(),
                                    input.integer(), input.integer(), nullptr};
        return reinterpret_cast<intptr_t>(page.place(&event, kx::HostEventSize));
    }
    default:
        return reinterpret_cast<intptr_t>(page.room(32, input.byte()));
    }
}

kx::TimeInfo timeInfoFrom(FuzzInput& input) {
    kx::TimeInfo info{};
    info.tempo = input.number();
    info.beatPosition = input.number();
    const uint8_t flags = input.byte();
    std::memcpy(reinterpret_cast<unsigned char*>(&info) + offsetof(kx::TimeInfo, flags), &flags, 1);
    return info;
}

// With KX_FUZZ_TOLERATE_SUBNORMAL set, subnormal output is not a finding: for a long run
// past a subnormal finding already known, to look for others.
bool toleratesSubnormals() {
    static const bool tolerates = std::getenv("KX_FUZZ_TOLERATE_SUBNORMAL") != nullptr;
    return tolerates;
}

// The instance with the probes the program drives it through.
struct ProbedClock {
    kx::host::SinglePartInstance& instance;
    kx::host::TimeInfoOverride& timeInfo;
    kx::host::BlockChecker& check;
};

void run(const ProbedClock& clock, FuzzInput& input) {
    kx::host::SinglePartInstance& instance = clock.instance;
    kx::host::GuardedPage page;
    while (!input.empty()) {
        switch (input.byte() % 10) {
        case 0:
            instance.open();
            break;
        case 1: {
            int32_t opcode = input.integer();
            if (opcode == kx::ModuleOpcode::Close) {
                opcode = kx::ModuleOpcode::QueueEmpty;
            }
            const int32_t a = input.integer();
            const int32_t b = input.integer();
            const float f = input.real();
            instance.dispatch(opcode, a, b, recordFor(input, page, opcode), f);
            break;
        }
        case 2: {
            static constexpr int32_t Choices[] = {1, 2, 3, 4, 8, 12, 16, 24};
            const uint8_t pick = input.byte();
            const int32_t value = pick < 200 ? Choices[pick % 8] : input.integer();
            instance.setPin(3, value, instance.sampleClock() + input.byte());
            break;
        }
        case 3: {
            const uint32_t time = instance.sampleClock() +
                                  static_cast<uint32_t>(static_cast<int16_t>(input.word16()));
            const int32_t type = input.byte() % 5;
            const int32_t a = input.integer();
            const int32_t b = input.integer();
            instance.sendEvent(kx::ModuleEvent{time, type, a, b, input.integer(), nullptr});
            break;
        }
        case 4:
        case 5: {
            const uint8_t size = input.byte();
            const int32_t count = size < 240 ? size : static_cast<int32_t>(input.word16() % 4097);
            instance.process(input.byte() % 64, count);
            kx::host::BlockCheck check = clock.check.last();
            if (toleratesSubnormals()) {
                check.subnormals = 0;
            }
            if (!check.clean()) {
                std::fprintf(stderr,
                             "block of %d at %d: %lld unwritten, %lld written outside, %lld NaN, "
                             "%lld infinite, %lld subnormal\n",
                             count, instance.sampleClock() - static_cast<uint32_t>(count),
                             static_cast<long long>(check.unwritten),
                             static_cast<long long>(check.writtenOutside),
                             static_cast<long long>(check.nans),
                             static_cast<long long>(check.infinities),
                             static_cast<long long>(check.subnormals));
                __builtin_trap();
            }
            break;
        }
        case 6:
            if (input.byte() % 3 == 0) {
                clock.timeInfo.set(std::nullopt);
            } else {
                clock.timeInfo.set(timeInfoFrom(input));
            }
            break;
        case 7:
            switch (input.byte() % 5) {
            case 0:
                instance.transport().start();
                break;
            case 1:
                instance.transport().stop();
                break;
            case 2:
                instance.transport().setAnswersNull(!instance.transport().answersNull());
                break;
            case 3:
                instance.transport().jump(static_cast<double>(input.word16()) / 64.0);
                break;
            default:
                instance.transport().setTempo(20.0 + static_cast<double>(input.word16() % 980));
                break;
            }
            break;
        case 8:
            instance.setSampleRate(input.real());
            break;
        default:
            // Near the wrap of the 32-bit sample clock, or anywhere.
            instance.setSampleClock(input.byte() < 128 ? 0xFFFFFFFFU - input.word16()
                                                       : input.word32());
            break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const kx::host::SinglePartPlugin plugin(KX_FUZZ_PLUGIN_PATH);
    FuzzInput input(data, size);
    try {
        kx::host::SinglePartInstance instance(plugin);
        // The override first, so that its record is handed over guarded as well.
        kx::host::TimeInfoOverride timeInfo(instance);
        const kx::host::GuardedRecords guarded(instance);
        kx::host::BlockChecker check(instance);
        run(ProbedClock{instance, timeInfo, check}, input);
    } catch (const kx::host::HostError&) {
        // The host refusing a call (a closed instance) ends the program, not a finding.
    }
    return 0;
}
