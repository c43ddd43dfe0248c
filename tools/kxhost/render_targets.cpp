#include "tools/kxhost/render_targets.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "host/run/host_error.h"
#include "tools/kxhost/staged_file.h"

namespace kx::tool {
namespace {

namespace fs = std::filesystem;

std::string folderOf(const std::string& path) {
    const fs::path folder = fs::path(path).parent_path();
    return folder.empty() ? "." : folder.string();
}

// Two spellings of one path ("a/b.wav", "./a/b.wav") are one file.
std::string sameFile(const std::string& path) {
    return fs::absolute(path).lexically_normal().string();
}

}  // namespace

RenderTargets renderTargets(const RenderPlan& plan, const std::string& stem) {
    const fs::path folder(plan.outDir);
    RenderTargets targets;
    targets.folder = plan.outDir;
    targets.wav = plan.wavFile.value_or((folder / (stem + ".wav")).string());
    targets.csv = plan.csvFile.value_or((folder / (stem + "-edges.csv")).string());
    targets.picture = (folder / (stem + ".png")).string();
    targets.script = (folder / (stem + ".gp")).string();
    const std::pair<const char*, const std::string*> named[] = {{"--wav", &targets.wav},
                                                                {"--csv", &targets.csv}};
    for (const auto& [option, path] : named) {
        if (path->empty() || path->ends_with('/')) {
            throw UsageError(quoted(option + 2, *path) + " is not a file name");
        }
    }
    const std::vector<std::string> all = targets.all();
    for (std::size_t i = 0; i < all.size(); ++i) {
        for (std::size_t j = i + 1; j < all.size(); ++j) {
            if (sameFile(all[i]) == sameFile(all[j])) {
                throw UsageError(all[i] + ": two of the render's files would have this name");
            }
        }
    }
    return targets;
}

std::vector<std::unique_ptr<FolderLock>> readyFolders(const RenderTargets& targets,
                                                      const RenderPlan& plan,
                                                      const std::string& holder) {
    std::vector<std::string> written = {folderOf(targets.wav), folderOf(targets.csv)};
    if (plan.picture) {
        written.push_back(targets.folder);
    }
    for (const std::string& folder : written) {
        std::error_code error;
        fs::create_directories(folder, error);
        if (error) {
            throw host::HostError(folder + ": cannot make the folder: " + error.message());
        }
    }
    // The picture's folder is locked too when an earlier picture there would be removed.
    std::vector<std::string> touched;
    for (const std::string& path : targets.all()) {
        const std::string folder = folderOf(path);
        std::error_code error;
        if (fs::is_directory(folder, error) &&
            std::none_of(touched.begin(), touched.end(), [&folder](const std::string& other) {
                return sameFile(other) == sameFile(folder);
            })) {
            touched.push_back(folder);
        }
    }
    std::sort(touched.begin(), touched.end());
    std::vector<std::unique_ptr<FolderLock>> locks;
    for (const std::string& folder : touched) {
        locks.push_back(std::make_unique<FolderLock>(folder, holder));
        removeLeftStagedFiles(folder);
    }
    for (const std::string& path : targets.all()) {
        std::error_code error;
        const fs::file_status status = fs::symlink_status(path, error);
        if (fs::is_directory(status)) {
            throw host::HostError(path + ": cannot write: is a folder");
        }
        if (plan.noOverwrite && fs::exists(status)) {
            throw host::HostError(path +
                                  ": exists, and -n keeps it (a render without -n "
                                  "replaces it)");
        }
    }
    return locks;
}

}  // namespace kx::tool
