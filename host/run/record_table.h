#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace kx::host {

// Maps the record address that a module passes with every host call to the host object that
// serves it: the host has one callback for all its objects of a kind and tells them apart
// this way. Entries are made when an object is made and dropped when it closes; a lookup,
// which the module's calls make on its audio path, takes no lock and costs the same however
// many objects there are (open addressing over the address's hash).
class RecordTable {
public:
    RecordTable();
    RecordTable(const RecordTable&) = delete;
    RecordTable& operator=(const RecordTable&) = delete;
    ~RecordTable();

    // Throws std::bad_alloc when the table must grow and cannot.
    void add(const void* record, void* object);
    void remove(const void* record) noexcept;
    // The object of `record`; null for a record the table does not hold.
    void* find(const void* record) const noexcept;

private:
    struct Slot {
        std::atomic<const void*> record{nullptr};  // null: never used; Removed: free again
        std::atomic<void*> object{nullptr};
    };
    struct Slots {
        explicit Slots(std::size_t count);
        std::size_t mask;
        std::unique_ptr<Slot[]> slots;
    };

    static std::size_t home(const void* record, std::size_t mask) noexcept;
    // Enters the record, or gives the one held already the new object; true for a new entry.
    static bool place(Slots& into, const void* record, void* object) noexcept;
    void grow();

    std::mutex writers_;  // add and remove only; a lookup reads without it
    std::atomic<Slots*> current_;
    // Every table the lookups may still be reading: a lookup that began before a growth
    // finishes on the table it started with.
    std::vector<std::unique_ptr<Slots>> tables_;
    std::size_t held_ = 0;
};

// The table of one kind of host object; there is one per program.
template <class Object>
class RecordTableOf {
public:
    static void add(const void* record, Object* object) { table().add(record, object); }
    static void remove(const void* record) noexcept { table().remove(record); }
    static Object* find(const void* record) noexcept {
        return static_cast<Object*>(table().find(record));
    }

private:
    static RecordTable& table() noexcept {
        static RecordTable instance;
        return instance;
    }
};

}  // namespace kx::host
