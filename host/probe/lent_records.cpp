#include "host/probe/lent_records.h"

#include "host/probe/guarded_records.h"

namespace kx::host {

LentRecords::~LentRecords() {
    for (const auto& page : pages_) {
        GuardedRecords::lentAndTakenBack(*page, false);
    }
}

void* LentRecords::lend(std::size_t size, unsigned char fill) {
    if (pages_.size() == KeptPages) {
        GuardedRecords::lentAndTakenBack(*pages_.front(), false);
        pages_.pop_front();
        lentSinceTakeBack_ -= lentSinceTakeBack_ == KeptPages ? 1 : 0;
    }
    pages_.push_back(std::make_unique<GuardedPage>());
    ++lentSinceTakeBack_;
    return pages_.back()->room(size, fill);
}

void LentRecords::takeBack() noexcept {
    for (std::size_t index = pages_.size() - lentSinceTakeBack_; index < pages_.size(); ++index) {
        if (pages_[index]->allow(GuardedPage::Access::None)) {
            GuardedRecords::lentAndTakenBack(*pages_[index], true);
        }
    }
    lentSinceTakeBack_ = 0;
}

}  // namespace kx::host
