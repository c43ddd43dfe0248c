#include "tools/kxhost/commands.h"

namespace kx::tool {

const std::vector<Command>& commands() {
    static const std::vector<Command> all = {
        infoCommand(), listCommand(), renderCommand(), switchCommand(), validateCommand(),
    };
    return all;
}

}  // namespace kx::tool
