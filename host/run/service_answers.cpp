#include "host/run/service_answers.h"

#include <string>

#include "host/run/host_error.h"

namespace kx::host {

void ServiceAnswers::set(int32_t service, int32_t answer) {
    if (service < 0 || static_cast<std::size_t>(service) >= answers_.size()) {
        throw HostError("no service " + std::to_string(service) + " to answer");
    }
    answers_[static_cast<std::size_t>(service)] = answer;
}

int32_t ServiceAnswers::apply(int32_t service, int32_t ownAnswer) const noexcept {
    if (service < 0 || static_cast<std::size_t>(service) >= answers_.size()) {
        return ownAnswer;
    }
    return answers_[static_cast<std::size_t>(service)].value_or(ownAnswer);
}

}  // namespace kx::host
