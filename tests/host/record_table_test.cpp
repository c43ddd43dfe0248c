// The table that the host's callbacks find their object in by the calling record's address.
#include "host/run/record_table.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace kx::test {
namespace {

struct Holder {
    int id;
};

// Many records, so that the table grows several times, some removed and their slots taken
// again by later records: each lookup still finds its own object, and a removed or unknown
// record none.
TEST(RecordTable, FindsEachRecordsObjectThroughGrowthAndReuse) {
    host::RecordTable table;
    constexpr std::size_t Count = 3000;
    std::vector<std::array<char, 108>> records(Count);
    std::vector<Holder> holders(Count);
    for (std::size_t index = 0; index < Count; ++index) {
        holders[index].id = static_cast<int>(index);
        table.add(records[index].data(), &holders[index]);
    }
    for (std::size_t index = 0; index < Count; index += 3) {
        table.remove(records[index].data());
    }
    std::vector<std::array<char, 108>> later(Count / 3);
    std::vector<Holder> laterHolders(later.size());
    for (std::size_t index = 0; index < later.size(); ++index) {
        laterHolders[index].id = -1 - static_cast<int>(index);
        table.add(later[index].data(), &laterHolders[index]);
    }
    for (std::size_t index = 0; index < Count; ++index) {
        void* expected = index % 3 == 0 ? nullptr : &holders[index];
        ASSERT_EQ(table.find(records[index].data()), expected) << "record " << index;
    }
    for (std::size_t index = 0; index < later.size(); ++index) {
        ASSERT_EQ(table.find(later[index].data()), &laterHolders[index]) << "later " << index;
    }
    const char unknown = 0;
    EXPECT_EQ(table.find(&unknown), nullptr);
    EXPECT_EQ(table.find(nullptr), nullptr);
}

// A record made again at the address of one that closed belongs to its new object.
TEST(RecordTable, ARecordAtAnAddressUsedBeforeFindsItsNewObject) {
    host::RecordTable table;
    std::array<char, 108> record{};
    Holder first{1};
    Holder second{2};
    table.add(record.data(), &first);
    table.remove(record.data());
    EXPECT_EQ(table.find(record.data()), nullptr);
    table.add(record.data(), &second);
    EXPECT_EQ(table.find(record.data()), &second);
    table.remove(record.data());
    table.remove(record.data());  // removing what is gone changes nothing
    EXPECT_EQ(table.find(record.data()), nullptr);
}

// Lookups take no lock: while another thread makes and drops records (the table grows under
// it), a record that stays is found with its own object every time.
TEST(RecordTable, ALookupDuringGrowthFindsWhatStays) {
    host::RecordTable table;
    std::array<std::array<char, 108>, 8> staying{};
    std::array<Holder, 8> stayingHolders{};
    for (std::size_t index = 0; index < staying.size(); ++index) {
        table.add(staying[index].data(), &stayingHolders[index]);
    }
    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    std::thread reader([&] {
        while (!done.load()) {
            for (std::size_t index = 0; index < staying.size(); ++index) {
                if (table.find(staying[index].data()) != &stayingHolders[index]) {
                    ++wrong;
                }
            }
        }
    });
    std::vector<std::array<char, 108>> churn(4000);
    Holder churning{0};
    for (int round = 0; round < 3; ++round) {
        for (auto& record : churn) {
            table.add(record.data(), &churning);
        }
        for (auto& record : churn) {
            table.remove(record.data());
        }
    }
    done = true;
    reader.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace kx::test
