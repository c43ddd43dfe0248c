#include "host/probe/service_answers.h"

#include <string>

#include "host/run/host_error.h"

namespace kx::host {

void ServiceAnswers::set(int32_t service, int32_t answer) {
    if (service < 0 || static_cast<std::size_t>(service) >= answers_.size()) {
        throw HostError("no service " + std::to_string(service) + " to answer");
    }
    answers_[static_cast<std::size_t>(service)] = answer;
}

void ServiceAnswers::answered(HostCall& call) noexcept {
    if (call.opcode >= 0 && static_cast<std::size_t>(call.opcode) < answers_.size()) {
        call.result = answers_[static_cast<std::size_t>(call.opcode)].value_or(call.result);
    }
}

}  // namespace kx::host
