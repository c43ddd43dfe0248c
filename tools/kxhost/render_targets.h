#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tools/kxhost/folder_lock.h"
#include "tools/kxhost/render_plan.h"

namespace kx::tool {

// The names a render's files go in place under: NAME.wav, NAME-edges.csv, NAME.png and
// NAME.gp in the output folder, NAME the plug-in's file name, unless --wav and --csv name
// the first two.
struct RenderTargets {
    std::string wav;
    std::string csv;
    std::string picture;
    std::string script;  // the picture's gnuplot script
    std::string folder;  // the picture's and the script's

    // Every file a render of these names may write or remove.
    std::vector<std::string> all() const { return {wav, csv, picture, script}; }
};

// Throws UsageError when two outputs would have one name.
RenderTargets renderTargets(const RenderPlan& plan, const std::string& stem);

// Readies the folders before anything is written: makes those of the files the render
// writes, takes the lock of every folder it writes or removes in (one render per folder at a
// time), removes what a render killed outright left there, and checks that no file's name
// is a folder and, with -n, that none exists. Throws HostError naming what is wrong.
std::vector<std::unique_ptr<FolderLock>> readyFolders(const RenderTargets& targets,
                                                      const RenderPlan& plan,
                                                      const std::string& holder);

}  // namespace kx::tool
