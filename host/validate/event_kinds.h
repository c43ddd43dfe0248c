#pragma once

#include <cstdint>
#include <vector>

#include "common/pin_descriptor.h"
#include "host/describe/pin_choices.h"
#include "host/validate/single_part_rig.h"
#include "host/validate/split_pair.h"

namespace kx::host::validate {

// Every value a host gives a pin in use, as the pin's 32 bits: each choice of an enumeration,
// floats across an ordinary range, both states of a boolean, a few numbers for any other.
std::vector<int32_t> valuesInUse(const PinDescriptor& pin, const std::vector<PinChoice>& choices);

// Hands the open instance every kind of event its pins accept: each input each of its values
// in use, in every stream state, and a data event; a block of audio between the inputs.
void sendEveryKindOfEvent(SinglePartRig& rig);

// The same for a split instance, open on both sides: the user sets every pin to each of its
// values (a text pin to a few texts), and each processing pin gets an update in every state
// and a data event.
void sendEveryKindOfEvent(SplitPair& pair);

}  // namespace kx::host::validate
