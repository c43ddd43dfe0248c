#pragma once

// kxhost's own test modules, by the names the build gives them on this platform.
#include <string>

namespace kx::test {

// The single-part library's suffix: ".so" on Linux, ".dll" on Windows. Split libraries are
// ".kxm" on both.
inline const std::string LibrarySuffix = KX_LIBRARY_SUFFIX;

// The file name of the test module `name` (a crashing_split_ one is a split library).
inline std::string testModuleFile(const std::string& name) {
    return name + (name.rfind("crashing_split_", 0) == 0 ? ".kxm" : LibrarySuffix);
}

inline std::string testModule(const std::string& name) {
    return std::string(KX_TEST_MODULES_DIR) + "/" + testModuleFile(name);
}

// What kxhost calls a plug-in's write to an address that is not there.
#if defined(_WIN32)
inline const std::string FaultName = "access violation";
#else
inline const std::string FaultName = "segmentation fault";
#endif

}  // namespace kx::test
