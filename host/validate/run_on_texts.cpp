#include "host/validate/run_on_texts.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <string>

#include "host/validate/string_constants.h"

namespace kx::host::validate {

void checkRunOnTexts(Session& session, const std::vector<HandedText>& texts) {
    for (const HandedText& first : texts) {
        if (first.text == nullptr) {
            continue;
        }
        const char* end = first.text + std::strlen(first.text);
        for (const HandedText& second : texts) {
            // The same text handed twice is one text. A later start up to the first's
            // terminator is read as part of the first, and then ends where the first ends.
            if (second.text == nullptr || second.text <= first.text || second.text > end ||
                (amongStringConstants(first.text) && amongStringConstants(second.text))) {
                continue;
            }
            session.fail(first.what + " runs on into " + second.what +
                         ": no terminator before the other begins, and not where the linker "
                         "keeps string constants");
        }
    }
}

}  // namespace kx::host::validate
