// A gain whose process call makes one call of the Windows system that the audio path must
// not make (or, KX_SOUND_TRIES_A_LOCK, a try that cannot block, which it may), chosen when it
// is built: KX_CALLS_MALLOC, KX_CALLS_HEAP_ALLOC, KX_CALLS_ENTER_CRITICAL_SECTION,
// KX_CALLS_WAIT_FOR_SINGLE_OBJECT, KX_CALLS_SLEEP, KX_CALLS_WRITE_FILE. Each goes through the
// module's import table, as a module author's does, and is in Windows XP SP3, as every
// plug-in's imports are (the SRW locks are not).
// Two more faults, whose probes differ on Windows: KX_LEAKS_PER_INSTANCE keeps an allocation
// per instance that nothing frees; KX_HANGS_ON_ONE_SAMPLE never returns from a process call
// of one sample.
#include <windows.h>

#include <cstdlib>

#include "common/boundary.h"
#include "single_part/module_base.h"
#include "single_part/module_entries.h"

namespace kx::test {
namespace {

class AudioPathModule final : public ModuleBase {
public:
    explicit AudioPathModule(HostCallback host) noexcept : ModuleBase(host) {
        setProcessFunction(&AudioPathModule::generate);
        InitializeCriticalSection(&section_);
        event_ = CreateEventW(nullptr, TRUE, TRUE, nullptr);
#ifdef KX_LEAKS_PER_INSTANCE
        leaked_ = std::malloc(256);
#endif
    }
    ~AudioPathModule() override {
        DeleteCriticalSection(&section_);
        CloseHandle(event_);
    }
    AudioPathModule(const AudioPathModule&) = delete;
    AudioPathModule& operator=(const AudioPathModule&) = delete;

    bool getModuleProperties(ModuleProperties& properties) noexcept override {
        properties.name = "Audio Path";
        properties.id = "Karvex Test Audio Path";
        properties.about = "scales its input, and calls the system while it does";
        return true;
    }

    bool getPinDescriptor(int32_t index, PinDescriptor& descriptor) noexcept override {
        switch (index) {
        case 0:
            descriptor = {&in_, PinDirection::Input, PinDatatype::Audio, "In", nullptr, nullptr, 0,
                          0};
            return true;
        case 1:
            descriptor = {
                &out_, PinDirection::Output, PinDatatype::Audio, "Out", nullptr, nullptr, 0, 0};
            return true;
        default:
            return false;
        }
    }

    void generate(int32_t start, int32_t count) noexcept {
        callTheSystem();
#ifdef KX_HANGS_ON_ONE_SAMPLE
        while (count == 1) {
            spins_ = spins_ + 1;
        }
#endif
        for (int32_t j = start; j < start + count; ++j) {
            out_[j] = in_[j] * 0.5f;
        }
    }

private:
    void callTheSystem() noexcept {
#if defined(KX_CALLS_MALLOC)
        kept_ = std::malloc(16);
        std::free(kept_);
#elif defined(KX_CALLS_HEAP_ALLOC)
        kept_ = HeapAlloc(GetProcessHeap(), 0, 16);
        HeapFree(GetProcessHeap(), 0, kept_);
#elif defined(KX_CALLS_ENTER_CRITICAL_SECTION)
        EnterCriticalSection(&section_);
        LeaveCriticalSection(&section_);
#elif defined(KX_CALLS_WAIT_FOR_SINGLE_OBJECT)
        static_cast<void>(WaitForSingleObject(event_, 0));
#elif defined(KX_CALLS_SLEEP)
        Sleep(0);
#elif defined(KX_CALLS_WRITE_FILE)
        DWORD written = 0;
        static_cast<void>(WriteFile(GetStdHandle(STD_ERROR_HANDLE), "", 0, &written, nullptr));
#elif defined(KX_SOUND_TRIES_A_LOCK)
        if (TryEnterCriticalSection(&section_) != 0) {
            LeaveCriticalSection(&section_);
        }
#endif
    }

    float* in_ = nullptr;
    float* out_ = nullptr;
    CRITICAL_SECTION section_{};
    HANDLE event_ = nullptr;
    void* volatile kept_ = nullptr;
    void* volatile leaked_ = nullptr;
    volatile int64_t spins_ = 0;
};

}  // namespace
}  // namespace kx::test

KX_MODULE_MAIN(audioPathMain, kx::test::AudioPathModule);
