#pragma once

#include <string>

#include "host/validate/session.h"

namespace kx::host::validate {

// Fails when a service call since the last check named a record the host never handed out
// (or one already closed); `during` says what the test was doing.
void failOnUnheldCalls(Session& session, const std::string& during);

// Two single-part instances alive at once, driven in turn: each service call must name the
// record of the instance being called, never the other's, nor a made-up one.
void singlePartForeignRecords(Session& session, const std::string& path);

// The same with two split instances, each its processing and its editor object.
void splitForeignRecords(Session& session, const std::string& path);

}  // namespace kx::host::validate
