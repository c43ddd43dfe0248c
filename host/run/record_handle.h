#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "host/run/entry_call.h"
#include "host/run/host_error.h"
#include "host/run/plugin_calls.h"
#include "host/run/record_table.h"

namespace kx::host {

// What the records of one kind of object share: the opcode that closes one, what the host
// says of one that is closed, and the phrase that names its dispatcher in reports.
struct RecordFamily {
    int32_t closeOpcode;
    const char* closedMessage;
    const char* dispatcher;
};

// The host's hold on one record that a library made: the record, its entry in the table by
// which the host's callback finds `Object`, and the library's file name for reports. A record
// still open when the handle goes is closed.
template <class Record, class Object>
class RecordHandle {
public:
    RecordHandle(const RecordFamily& family, std::string file)
        : family_(family), file_(std::move(file)) {}
    RecordHandle(const RecordHandle&) = delete;
    RecordHandle& operator=(const RecordHandle&) = delete;
    ~RecordHandle() { closeQuietly(); }

    // Takes the record made for `object`, so that the object's calls of the host find it.
    void hold(Record* record, Object* object) {
        record_ = record;
        RecordTableOf<Object>::add(record, object);
    }

    // The record; null once closed.
    Record* get() const noexcept { return record_; }
    const std::string& file() const noexcept { return file_; }

    // One dispatcher call. After the close opcode the record leaves the table (only after the
    // call, which may still ask the host) and the handle holds none. Throws HostError once the
    // record is closed, and when the plug-in lets an exception out.
    int32_t dispatch(int32_t opcode, int32_t a, int32_t b, intptr_t p, float f,
                     unsigned misalignment) {
        if (record_ == nullptr) {
            throw HostError(family_.closedMessage);
        }
        Record* const called = record_;
        const int32_t result = callPlugin(file_, family_.dispatcher, opcode, -1, [&] {
            return callEntry(called->dispatch, misalignment, called, opcode, a, b, p, f);
        });
        if (opcode == family_.closeOpcode) {
            drop();
        }
        return result;
    }

    // Closes the record unless that was done, letting nothing out.
    void closeQuietly() noexcept {
        if (record_ != nullptr) {
            const PluginCall call(file_, family_.dispatcher, family_.closeOpcode);
            record_->dispatch(record_, family_.closeOpcode, 0, 0, 0, 0.0f);
            drop();
        }
    }

private:
    void drop() noexcept {
        RecordTableOf<Object>::remove(record_);
        record_ = nullptr;
    }

    RecordFamily family_;
    std::string file_;
    Record* record_ = nullptr;
};

}  // namespace kx::host
