#pragma once

#include <cstdint>

#include "common/aligned_entry.h"
#include "common/boundary.h"

namespace kx {

// The C entries of one record family, written once for all of them: each one checks the
// record the host passes, finds the object through its owner field and calls the object.
// A base class (Object) befriends its instantiation and puts the entries into its record;
// the entries reach the base's private dispatch, so a module author sees only the
// operations that are theirs to override. Every entry answers 0 or does nothing when the
// address holds no live record of the family.
template <class Object, class Record, int32_t CloseOpcode>
class RecordEntries {
    friend Object;

    // The object behind a record, or null when the address holds no record of this family.
    // A closed record is freed memory: this check only catches a host's wrong address.
    static Object* objectOf(Record* record) noexcept {
        if (record == nullptr || record->magic != Record::Magic) {
            return nullptr;
        }
        return static_cast<Object*>(record->owner);
    }

    // The record's dispatcher entry: forwards to the object's dispatch. Close then destroys
    // the object and answers 1; the record is not valid after that call returns.
    [[gnu::noinline]] static int32_t KX_CDECL dispatchToObject(Record* record, int32_t opcode,
                                                               int32_t a, int32_t b, intptr_t p,
                                                               float f) noexcept {
        Object* object = objectOf(record);
        if (object == nullptr) {
            return 0;
        }
        const int32_t result = object->dispatch(opcode, a, b, p, f);
        if (opcode == CloseOpcode) {
            delete object;
            return 1;
        }
        return result;
    }
    static constexpr auto DispatchEntry = &AlignedEntry<&dispatchToObject>::entry;

    // An entry that the host calls with the object itself (the record's owner) and one
    // record of its own, which the member `Operation` receives by reference (the split event
    // entry). Nothing happens when either address is null.
    template <auto Operation, class Argument>
    [[gnu::noinline]] static void KX_CDECL callObject(Object* object, Argument* argument) noexcept {
        if (object != nullptr && argument != nullptr) {
            (object->*Operation)(*argument);
        }
    }
    template <auto Operation, class Argument>
    static constexpr auto ObjectEntry = &AlignedEntry<&callObject<Operation, Argument>>::entry;
};

}  // namespace kx
