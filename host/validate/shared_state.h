#pragma once

#include <string>

#include "host/validate/session.h"

namespace kx::host::validate {

// Several instances alive at once, driven in turn block by block (events, transport, audio),
// each compared bit for bit (outputs, host calls, pins) with the same instance driven alone
// with the same inputs: a module that keeps state its instances share fails.
void singlePartSharedState(Session& session, const std::string& path);
void splitSharedState(Session& session, const std::string& path);

}  // namespace kx::host::validate
