// A split module with one audio output: it asks the host for the output's buffer once, at
// open, and fills as many samples of it each block as the last block size it was told. A
// sound module: a host must hand out buffers that hold the block size it gives.
#include <cstdint>
#include <limits>

#include "common/module_properties.h"
#include "split/editor_module_base.h"
#include "split/interface_codes.h"
#include "split/process_module_base.h"
#include "split/split_entries.h"

namespace {

bool describeFiller(kx::ModuleProperties& properties) noexcept {
    properties.name = "Block Filler";
    properties.id = "Test Block Filler";
    properties.about = "fills its output, one block size at a time";
    return true;
}

class FillerProcess final : public kx::ProcessModuleBase {
public:
    FillerProcess(kx::HostCallback host, uint32_t hostData) noexcept
        : ProcessModuleBase(host, hostData) {}

private:
    void open() noexcept override {
        ProcessModuleBase::open();
        output_ = reinterpret_cast<float*>(
            static_cast<intptr_t>(callHost(kx::ProcessService::AudioBuffer, 0)));
        setProcessFunction(
            kx::ProcessBinding{kx::objectFunction<&FillerProcess::process>(), 0, 0, 0});
    }

    bool getPinDescriptor(int32_t index, kx::PinDescriptor& descriptor) noexcept override {
        if (index != 0) {
            return false;
        }
        descriptor = {
            nullptr, kx::PinDirection::Output, kx::PinDatatype::Audio, "Out", nullptr, nullptr, 0,
            0};
        return true;
    }

    void process() noexcept {
        if (output_ == nullptr) {
            return;
        }
        int32_t end = getBlockSize();
#ifdef KX_FILLER_LEAVES_THE_LAST_SAMPLE
        --end;
#endif
        for (int32_t sample = 0; sample < end; ++sample) {
            output_[sample] = 0.5f;
        }
#ifdef KX_FILLER_WRITES_NAN
        if (end > 0) {
            output_[end - 1] = std::numeric_limits<float>::quiet_NaN();
        }
#endif
    }

    float* output_ = nullptr;
};

class FillerEditor final : public kx::EditorModuleBase {
public:
    FillerEditor(kx::HostCallback host, uint32_t hostData) noexcept
        : EditorModuleBase(host, hostData) {}
};

}  // namespace

KX_SPLIT_MODULE_PROPERTIES(describeFiller);
KX_SPLIT_MAKE_MODULE(FillerProcess, FillerEditor);
