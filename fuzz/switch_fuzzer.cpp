// Drives the panel switch through the reference host from a byte string: descriptor
// queries, opens, restores, pin changes, echoed notices, texts, process calls and events.
// Besides the sanitizers' findings, a broken invariant is a finding: once a switch has been
// selected, exactly one switch input holds 1.0 with its panel on and every other pin is off.
#include <memory>
#include <string>

#include "common/module_properties.h"
#include "fuzz/fuzz_input.h"
#include "host/probe/guarded_page.h"
#include "host/probe/guarded_records.h"
#include "host/run/host_error.h"
#include "host/run/split_host.h"
#include "host/validate/module_checks/switch_invariant.h"
#include "split/interface_codes.h"

namespace {

using kx::fuzz::FuzzInput;
using kx::host::SplitEditor;
using kx::host::SplitPinStore;

class SwitchProgram {
public:
    explicit SwitchProgram(const kx::host::SplitPlugin& plugin)
        : plugin_(plugin),
          processor_(plugin),
          processorGuard_(processor_),
          store_(processor_.describePins()) {
        makeEditor();
    }

    void run(FuzzInput& input) {
        const auto pins = static_cast<int32_t>(store_.size());
        while (!input.empty()) {
            switch (input.byte() % 12) {
            case 0: {
                const int32_t index = input.integer();
                processor_.dispatch(kx::ProcessOpcode::GetPinDescriptor, index, 0,
                                    reinterpret_cast<intptr_t>(page_.room(32, 0xA5)));
                break;
            }
            case 1:
                plugin_.getModuleProperties(input.integer(),
                                            static_cast<kx::ModuleProperties*>(
                                                page_.room(sizeof(kx::ModuleProperties), 0xA5)));
                break;
            case 2:
                processor_.open();
                break;
            case 3: {
                const int32_t a = input.byte() < 200 ? input.byte() % 2 : input.integer();
                editor_->dispatch(kx::EditorOpcode::Open, a);
                selected_ = true;
                break;
            }
            case 4: {
                const auto pin = static_cast<int32_t>(2 * (input.byte() % (pins / 2)));
                store_.setFloat(pin, input.real());
                editor_->notifyPinChange(pin);
                selected_ = true;
                break;
            }
            case 5: {
                const int32_t index =
                    input.byte() < 200 ? input.byte() % (pins + 2) - 1 : input.integer();
                editor_->notifyPinChange(index);
                selected_ = selected_ || (index >= 0 && index < pins && index % 2 == 0);
                break;
            }
            case 6: {
                static constexpr kx::host::WriteEcho Echoes[] = {kx::host::WriteEcho::Off,
                                                                 kx::host::WriteEcho::Every,
                                                                 kx::host::WriteEcho::OnChange};
                editor_->setWriteEcho(Echoes[input.byte() % 3]);
                break;
            }
            case 7:
                // A patch restored: any values on the pins, then a new editor that restores.
                for (int32_t pin = 0; pin < pins; ++pin) {
                    store_.setWord(pin, static_cast<int32_t>(input.word32()));
                }
                makeEditor();
                editor_->open(true);
                selected_ = true;
                break;
            case 8: {
                const auto pin = static_cast<int32_t>(input.byte() % pins);
                std::string text(input.byte() % 40, 'x');
                for (char& letter : text) {
                    letter = static_cast<char>(32 + input.byte() % 95);
                }
                store_.setText(pin, text);
                break;
            }
            case 9:
                if (processor_.opened()) {
                    processor_.process(input.word16() % 2049);
                }
                break;
            case 10:
                if (processor_.opened()) {
                    const int32_t type = input.byte() % 2 == 0 ? 0 : 2;
                    const int32_t a = input.integer();
                    const int32_t b = input.integer();
                    processor_.sendEvent(
                        kx::ProcessEvent{processor_.sampleClock(), type, a, b, input.integer(), 0});
                }
                break;
            default: {
                int32_t opcode = input.integer();
                if (opcode == kx::EditorOpcode::Close) {
                    opcode = kx::EditorOpcode::Dispatch10;
                }
                const int32_t a = input.integer();
                const int32_t b = input.integer();
                const intptr_t p =
                    input.byte() % 2 == 0 ? 0 : reinterpret_cast<intptr_t>(page_.room(32, 0));
                const float f = input.real();
                if (input.byte() % 2 == 0) {
                    editor_->dispatch(opcode, a, b, p, f);
                    selected_ =
                        selected_ || opcode == kx::EditorOpcode::Open ||
                        (opcode == kx::EditorOpcode::PinChange && a >= 0 && a < pins && a % 2 == 0);
                } else if (opcode != kx::ProcessOpcode::Close) {
                    processor_.dispatch(opcode, a, b, p, f);
                }
                break;
            }
            }
            if (selected_ && !kx::host::exclusiveSelection(store_)) {
                __builtin_trap();
            }
        }
    }

private:
    void makeEditor() {
        editorGuard_.reset();
        editor_.reset();
        editor_ = std::make_unique<SplitEditor>(plugin_, store_);
        editorGuard_ = std::make_unique<kx::host::GuardedRecords>(*editor_);
    }

    const kx::host::SplitPlugin& plugin_;
    kx::host::GuardedPage page_;
    kx::host::SplitProcessor processor_;
    kx::host::GuardedRecords processorGuard_;
    SplitPinStore store_;
    std::unique_ptr<SplitEditor> editor_;
    std::unique_ptr<kx::host::GuardedRecords> editorGuard_;  // made after the editor, gone before
    bool selected_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const kx::host::SplitPlugin plugin(KX_FUZZ_PLUGIN_PATH);
    FuzzInput input(data, size);
    try {
        SwitchProgram program(plugin);
        program.run(input);
    } catch (const kx::host::HostError&) {
        // The host refusing a call ends the program, not a finding.
    }
    return 0;
}
