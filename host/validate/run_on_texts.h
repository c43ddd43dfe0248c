#pragma once

#include <string>
#include <vector>

#include "host/validate/session.h"

namespace kx::host::validate {

// A text a module handed over, with what it is ("the name of pin 2").
struct HandedText {
    std::string what;
    const char* text = nullptr;
};

// Fails for every text whose bytes run on into the start of another one: the first reads on
// through the second, as two fixed arrays side by side without a terminator do. Both texts in
// the read-only data of a library, inside no object its symbols name, are the linker sharing
// the tails of string constants ("Out" stored inside "Left Out"), and sound. A stripped
// library names only its exports, so an unnamed read-only array there passes too. Every text
// must already be known to end (textFault).
void checkRunOnTexts(Session& session, const std::vector<HandedText>& texts);

}  // namespace kx::host::validate
