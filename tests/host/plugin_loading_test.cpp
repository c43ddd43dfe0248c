// The reference host's loader: what it says when a library does not load or lacks `main`.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "host/run/host_error.h"
#include "host/run/single_part_host.h"
#include "tests/support/load_error.h"
#include "tests/support/plugins.h"

namespace kx::test {
namespace {

using testing::AllOf;
using testing::HasSubstr;

TEST(PluginLoading, FailuresNameTheFileAndTheReason) {
    const std::string missing = "/nonexistent/folder/clock.so";
    EXPECT_THAT(loadError<host::SinglePartPlugin>(missing),
                AllOf(HasSubstr(missing), HasSubstr("cannot load")));

    const std::string notALibrary = testing::TempDir() + "not_a_library.so";
    std::ofstream(notALibrary) << "this is text, not a shared object\n";
    EXPECT_THAT(loadError<host::SinglePartPlugin>(notALibrary),
                AllOf(HasSubstr(notALibrary), HasSubstr("cannot load")));
    std::remove(notALibrary.c_str());

    EXPECT_THAT(loadError<host::SinglePartPlugin>(KX_NO_ENTRY_MODULE_PATH),
                AllOf(HasSubstr(KX_NO_ENTRY_MODULE_PATH), HasSubstr("'main'")));
}

TEST(PluginLoading, FindsThePluginsOwnMainNotTheHosts) {
    host::SinglePartInstance instance(bpmClock());
    ModuleProperties properties{};
    EXPECT_TRUE(instance.moduleProperties(properties));
}

TEST(PluginLoading, AClosedInstanceIsNotCalledAgain) {
    host::SinglePartInstance instance(bpmClock());
    instance.close();
    EXPECT_TRUE(instance.closed());
    EXPECT_THROW(instance.process(0, 64), host::HostError);
    EXPECT_THROW(instance.dispatch(0), host::HostError);
}

}  // namespace
}  // namespace kx::test
