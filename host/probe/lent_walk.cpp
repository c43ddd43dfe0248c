#include "host/probe/lent_walk.h"

#include <cstring>
#include <exception>

namespace kx::host {

void* LentWalk::lend(void* record, std::size_t size) noexcept {
    try {
        void* room = records_.lend(size, 0);
        if (room == nullptr) {
            return record;  // more than a page: the host's own, unguarded, rather than none
        }
        std::memcpy(room, record, size);
        return room;
    } catch (const std::exception&) {
        return record;
    }
}

void LentWalk::lentBack(void* /*placed*/) noexcept { records_.takeBack(); }

}  // namespace kx::host
