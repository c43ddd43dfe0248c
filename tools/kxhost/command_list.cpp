#include "tools/kxhost/commands.h"

namespace kx::tool {

const std::vector<Command>& commands() {
    static const std::vector<Command> all = {
        infoCommand(),
        renderCommand(),
        switchCommand(),
    };
    return all;
}

}  // namespace kx::tool
