#include "tools/kxhost/staged_file.h"

#include <charconv>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "host/run/host_error.h"
#include "tools/kxhost/system_files.h"
#include "tools/kxhost/system_reason.h"

namespace kx::tool {
namespace {

constexpr std::string_view StagedMark = ".kxhost-";
constexpr std::string_view StagedEnd = ".part";

std::string folderOf(const std::string& path) {
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    return folder.empty() ? "." : folder.string();
}

}  // namespace

std::string stagedName(const std::string& folder, const std::string& name, int32_t committer) {
    return (std::filesystem::path(folder) / ("." + name + std::string(StagedMark) +
                                             std::to_string(committer) + std::string(StagedEnd)))
        .string();
}

StagedFile::StagedFile(OutputLedger& ledger, const std::string& target,
                       const std::string& scratchFor)
    : ledger_(ledger), target_(target) {
    const std::string& named = target.empty() ? scratchFor : target;
    path_ = stagedName(folderOf(named), std::filesystem::path(named).filename().string(),
                       ledger.committer());
    slot_ = ledger_.add(target_, "");
    open();
    ledger_.setStaged(slot_, path_);
    reserveFirstStretch();
}

void StagedFile::fail(const std::string& what, int error) const {
    throw host::HostError((target_.empty() ? path_ : target_) + ": " + what + ": " +
                          systemReason(error));
}

void StagedFile::markWhole() noexcept {
    whole_ = size_;
    ledger_.setWhole(slot_, whole_);
}

void StagedFile::moveTo(std::size_t slot) {
    ledger_.setStaged(slot_, "");
    ledger_.setStaged(slot, path_);
    ledger_.setWhole(slot, whole_);
    slot_ = slot;
}

void removeLeftStagedFiles(const std::string& folder) noexcept {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        const std::size_t mark = name.rfind(StagedMark);
        if (!name.starts_with('.') || !name.ends_with(StagedEnd) || mark == std::string::npos) {
            continue;
        }
        const char* first = name.data() + mark + StagedMark.size();
        const char* last = name.data() + name.size() - StagedEnd.size();
        int32_t committer = 0;
        const auto [end, parsed] = std::from_chars(first, last, committer);
        if (parsed == std::errc{} && end == last && committer > 0 && processEnded(committer)) {
            std::error_code ignored;
            std::filesystem::remove(entry.path(), ignored);
        }
    }
}

}  // namespace kx::tool
