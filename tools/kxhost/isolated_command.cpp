#include "tools/kxhost/isolated_command.h"

#include <iostream>
#include <optional>
#include <ostream>

#include "host/isolate/isolated_run.h"
#include "host/run/host_error.h"
#include "tools/kxhost/commands.h"
#include "tools/kxhost/output_ledger.h"

namespace kx::tool {

int runCommandIsolated(const std::vector<std::string>& words, std::ostream& out,
                       bool inputIsTerminal) {
    try {
        SharedOutputLedger shared;
        useOutputLedger(&shared.ledger());
        try {
            const int status = host::runIsolated([&words, &out, inputIsTerminal] {
                const int ran = runKxhost(words, std::cin, out, std::cerr, inputIsTerminal);
                out.flush();  // what came before a failure is written too
                return ran;
            });
            // A child that an interrupt ended in the middle of a render: a signal, or on
            // Windows Ctrl-C or a closed console.
            if (const std::optional<std::string> held = shared.ledger().finishAfterChild()) {
                std::cerr << "kxhost: stopped; " << *held << '\n';
            }
            return status;
        } catch (const host::HostError& error) {
            const std::optional<std::string> held = shared.ledger().finishAfterChild();
            std::cerr << "kxhost: " << error.what() << (held ? "; " + *held : "") << '\n';
            return 1;
        }
    } catch (const host::HostError& error) {
        std::cerr << "kxhost: " << error.what() << '\n';
        return 1;
    }
}

}  // namespace kx::tool
