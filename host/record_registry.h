#pragma once

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace kx::host {

// Maps the record address that a module passes with every host call to the host object that
// serves it. A host has one callback for all its instances and tells them apart this way.
template <class Object>
class RecordRegistry {
public:
    void add(const void* record, Object* object) {
        const std::lock_guard lock(mutex_);
        entries_.emplace_back(record, object);
    }

    void remove(const void* record) noexcept {
        const std::lock_guard lock(mutex_);
        std::erase_if(entries_, [record](const auto& entry) { return entry.first == record; });
    }

    Object* find(const void* record) const noexcept {
        const std::lock_guard lock(mutex_);
        const auto found =
            std::find_if(entries_.begin(), entries_.end(),
                         [record](const auto& entry) { return entry.first == record; });
        return found != entries_.end() ? found->second : nullptr;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::pair<const void*, Object*>> entries_;
};

}  // namespace kx::host
