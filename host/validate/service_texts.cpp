#include "host/validate/service_texts.h"

#include <cstdio>
#include <string>

#include "host/validate/own_memory.h"
#include "split/interface_codes.h"
#include "split/process_record.h"

namespace kx::host::validate {

ServiceTexts::ServiceTexts(SplitEditor& editor) : HostProbe(editor.probes()), editor_(true) {}

ServiceTexts::ServiceTexts(SplitProcessor& processor)
    : HostProbe(processor.probes()), editor_(false) {}

bool ServiceTexts::admits(const HostCall& call) noexcept {
    if (call.p == 0) {
        return true;  // the host answers a null pointer 0 without reading anything
    }
    std::optional<Fault> fault;
    if (editor_ && call.opcode == EditorService::SetText) {
        const TextEnd end = findTextEnd(reinterpret_cast<const char*>(call.p));
        if (end.kind != TextEnd::Kind::Ended) {
            fault = Fault{call.a, call.p, end};
        }
    } else if (!editor_ && call.opcode == ProcessService::PostEvent) {
        ProcessEvent event{};
        if (!readSafely(reinterpret_cast<const void*>(call.p), &event, sizeof event)) {
            fault = Fault{-1, call.p, TextEnd{TextEnd::Kind::Ended, 0}};
        }
    }
    if (!fault) {
        return true;
    }
    if (faults_++ == 0) {
        first_ = fault;
    }
    return false;
}

void ServiceTexts::judge(Session& session) {
    if (!first_) {
        return;
    }
    char address[24];
    static_cast<void>(
        std::snprintf(address, sizeof address, "0x%08X",
                      static_cast<unsigned>(static_cast<uintptr_t>(first_->address))));
    const std::string where = std::string(" (at ") + address + ", " +
                              (faults_ == 1 ? "once" : std::to_string(faults_) + " such calls") +
                              "); the host answered 0 without reading it";
    if (editor_) {
        session.fail("editor service 6: the text for pin " + std::to_string(first_->pin) + " is " +
                     unendedText(first_->end) + where);
    } else {
        session.fail("processing service 19: the event cannot be read whole, " +
                     std::to_string(sizeof(ProcessEvent)) + " bytes" + where);
    }
    faults_ = 0;
    first_.reset();
}

}  // namespace kx::host::validate
