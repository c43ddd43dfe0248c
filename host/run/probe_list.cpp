#include "host/run/probe_list.h"

#include <algorithm>
#include <cstring>

namespace kx::host {

HostProbe::HostProbe(ProbeList& list) : list_(&list) { list.probes_.push_back(this); }

HostProbe::~HostProbe() {
    if (list_ != nullptr) {
        std::erase(list_->probes_, this);
    }
}

ProbeList::~ProbeList() {
    for (HostProbe* probe : probes_) {
        probe->list_ = nullptr;
    }
}

unsigned ProbeList::misalignment() const noexcept {
    for (const HostProbe* probe : probes_) {
        if (const unsigned misalignment = probe->misalignment(); misalignment != 0) {
            return misalignment;
        }
    }
    return 0;
}

const void* ProbeList::handOver(const void* record, std::size_t size,
                                Handover kind) const noexcept {
    for (HostProbe* probe : probes_) {
        record = probe->handOver(record, size, kind);
    }
    return record;
}

void ProbeList::answered(HostCall& call) const noexcept {
    for (HostProbe* probe : probes_) {
        probe->answered(call);
    }
}

bool ProbeList::admits(const HostCall& call) const noexcept {
    return std::all_of(probes_.begin(), probes_.end(),
                       [&call](HostProbe* probe) { return probe->admits(call); });
}

void ProbeList::dispatched() const noexcept {
    for (HostProbe* probe : probes_) {
        probe->dispatched();
    }
}

ProbeList::Lending::Lending(const ProbeList& list, void* record, std::size_t size) noexcept
    : record_(record), size_(size), placed_(record) {
    // One place for the module to fill: the first probe that gives one lends it.
    for (HostProbe* probe : list.probes_) {
        if (void* placed = probe->lend(record, size); placed != record) {
            lender_ = probe;
            placed_ = placed;
            return;
        }
    }
}

ProbeList::Lending::~Lending() {
    if (lender_ != nullptr) {
        std::memcpy(record_, placed_, size_);
        lender_->lentBack(placed_);
    }
}

void ProbeList::beforeBlock(AudioBlock& block) const {
    for (HostProbe* probe : probes_) {
        probe->beforeBlock(block);
    }
}

bool ProbeList::fillsOutputs() const noexcept {
    return std::any_of(probes_.begin(), probes_.end(),
                       [](const HostProbe* probe) { return probe->fillsOutputs(); });
}

void ProbeList::afterBlock(const AudioBlock& block) const noexcept {
    for (HostProbe* probe : probes_) {
        probe->afterBlock(block);
    }
}

ProbeList::AudioPathCall::AudioPathCall(const ProbeList& list, AudioEntry entry) noexcept
    : list_(list), entry_(entry) {
    for (HostProbe* probe : list_.probes_) {
        probe->audioPath(entry_, true);
    }
}

ProbeList::AudioPathCall::~AudioPathCall() {
    for (HostProbe* probe : list_.probes_) {
        probe->audioPath(entry_, false);
    }
}

ProbeList::HostSide::HostSide(const ProbeList& list) noexcept : list_(list) {
    for (HostProbe* probe : list_.probes_) {
        probe->hostSide(true);
    }
}

ProbeList::HostSide::~HostSide() {
    for (HostProbe* probe : list_.probes_) {
        probe->hostSide(false);
    }
}

}  // namespace kx::host
