#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>

#include "host/clock_analysis/edge_analysis.h"
#include "host/describe/plugin_description.h"
#include "host/measure/scripted_render.h"
#include "host/run/host_error.h"
#include "host/run/plugin_library.h"
#include "tools/kxhost/command_line.h"
#include "tools/kxhost/commands.h"
#include "tools/kxhost/input_signals.h"
#include "tools/kxhost/interrupt_requests.h"
#include "tools/kxhost/output_ledger.h"
#include "tools/kxhost/pin_settings.h"
#include "tools/kxhost/plugin_file.h"
#include "tools/kxhost/progress_bar.h"
#include "tools/kxhost/render_json.h"
#include "tools/kxhost/render_picture.h"
#include "tools/kxhost/render_plan.h"
#include "tools/kxhost/render_recorder.h"
#include "tools/kxhost/render_summary.h"
#include "tools/kxhost/render_targets.h"
#include "tools/kxhost/staged_file.h"
#include "tools/kxhost/stream_checks.h"
#include "tools/kxhost/system_reason.h"

namespace kx::tool {
namespace {

std::string fileStem(const std::string& path) {
    return std::filesystem::path(path).stem().string();
}

// What -v tells before the render: its length, blocks and tempo, and how much is scheduled.
std::string describeRender(const std::string& path, const RenderPlan& plan) {
    const host::RenderScript& script = plan.script;
    std::ostringstream text;
    text << "kxhost: rendering " << path << ": " << script.length << " samples at "
         << shortNumber(static_cast<double>(script.sampleRate)) << " Hz, " << blocksText(script);
    text << ", " << shortNumber(script.tempo) << " BPM, " << script.transport.size()
         << " transport changes, " << script.pinEvents.size() << " pin events\n";
    return text.str();
}

// The files written, one line each.
std::string wroteText(const std::vector<WrittenFile>& files, const std::string& format) {
    std::string text = "wrote:\n";
    for (const WrittenFile& file : files) {
        text += "  " + file.path + "  (";
        if (file.kind == "wav") {
            std::string names;
            for (const std::string& channel : file.channels) {
                names += (names.empty() ? "" : ", ") + channel;
            }
            text += std::to_string(file.channels.size()) +
                    (file.channels.size() == 1 ? " channel, " : " channels, ");
            text.append(format).append(": ").append(names);
        } else if (file.kind == "edges-csv") {
            text += std::to_string(file.edges.value_or(0)) + " edges";
        } else if (file.kind == "picture") {
            text += "the picture";
        } else {
            text += "the picture's gnuplot script: run in its folder, it draws the picture again";
        }
        text += ")\n";
    }
    return text;
}

// Draws the picture into staged files of the ledger's slots: the script as it is kept, naming
// the picture by its own name, and a copy naming the staged picture, which gnuplot runs.
// Where gnuplot is optional and missing, only the script is kept: returns whether the picture
// was drawn.
bool drawPicture(const RenderReport& report, const RenderTargets& targets, OutputLedger& ledger,
                 std::size_t pictureSlot, std::size_t scriptSlot) {
    const std::string pictureName = std::filesystem::path(targets.picture).filename().string();
    const std::string scriptName = std::filesystem::path(targets.script).filename().string();
    const std::string stagedPicture = stagedName(targets.folder, pictureName, ledger.committer());
    const std::string stagedScript = stagedName(targets.folder, scriptName, ledger.committer());
    const std::string runScript =
        stagedName(targets.folder, "run-" + scriptName, ledger.committer());
    ledger.add("", runScript);
    ledger.setStaged(pictureSlot, stagedPicture);
    ledger.setStaged(scriptSlot, stagedScript);
    const auto writeScript = [](const std::string& path, const std::string& text,
                                const std::string& named) {
        errno = 0;
        std::ofstream script(path, std::ios::binary);
        script << text;
        script.close();
        if (!script) {
            const int error = errno;
            throw host::HostError(named + ": cannot write" +
                                  (error != 0 ? ": " + systemReason(error) : ""));
        }
        return static_cast<uint64_t>(text.size());
    };
    ledger.setWhole(scriptSlot,
                    writeScript(stagedScript, pictureScript(report, pictureName), targets.script));
    writeScript(runScript,
                pictureScript(report, std::filesystem::path(stagedPicture).filename().string()),
                targets.script);
    if (!gnuplotInstalled()) {
        ledger.discard(pictureSlot);
        return false;
    }
    runGnuplot(targets.folder, std::filesystem::path(runScript).filename().string(),
               targets.script);
    std::error_code error;
    ledger.setWhole(pictureSlot, std::filesystem::file_size(stagedPicture, error));
    if (error) {
        throw host::HostError(targets.picture + ": gnuplot wrote no picture");
    }
    return true;
}

// Puts every file in place when the render ended well (or was interrupted), none when a
// file failed; the ledger is left empty either way.
class StagedOutputs {
public:
    explicit StagedOutputs(OutputLedger& ledger) : ledger_(ledger) {}
    StagedOutputs(const StagedOutputs&) = delete;
    StagedOutputs& operator=(const StagedOutputs&) = delete;
    ~StagedOutputs() { ledger_.abandon(); }

    void commit() {
        if (const std::optional<std::string> failure = ledger_.commit()) {
            throw host::HostError(*failure);
        }
    }

private:
    OutputLedger& ledger_;
};

// "Tempo Out 441000 samples, Transport Run 12 samples": the channels that were clipped.
std::string clippedText(const std::vector<std::string>& outputs,
                        const std::vector<int64_t>& clipped) {
    std::string text;
    for (std::size_t i = 0; i < outputs.size() && i < clipped.size(); ++i) {
        if (clipped[i] > 0) {
            text += (text.empty() ? "" : ", ") + outputs[i] + " " + std::to_string(clipped[i]) +
                    (clipped[i] == 1 ? " sample" : " samples");
        }
    }
    return text;
}

int runRender(const ParsedArguments& arguments, const CommandStreams& streams) {
    std::ostream& out = streams.out;
    if (arguments.positional().size() != 1) {
        throw UsageError("render takes one plug-in (see kxhost render --help)");
    }
    const std::string& path = arguments.positional()[0];
    // Loaded once: the description and the render use the same loaded library.
    checkPluginFile(path);
    const std::shared_ptr<const host::PluginLibrary> library = host::loadLibrary(path);
    const host::PluginDescription description = host::describePlugin(library);
    if (description.pluginInterface != host::PluginInterface::SinglePart) {
        throw host::HostError(path + ": a split plug-in; render runs single-part plug-ins");
    }
    const RenderPlan plan = planRender(arguments, description);
    const bool quiet = arguments.has("quiet");
    const std::vector<std::string> outputs = audioOutputNames(description);
    if (outputs.empty()) {
        throw host::HostError(path + ": has no audio output to render");
    }

    // Whatever can fail without the render is found before any file is opened: the inputs,
    // gnuplot, the folders and the names.
    const auto rate = static_cast<double>(plan.script.sampleRate);
    std::map<int32_t, std::unique_ptr<InputSignal>> inputs;
    for (const InputPlan& input : plan.inputs) {
        inputs[input.pin] = openInput(input, rate);
    }
    if (plan.picture && !gnuplotOptional() && !gnuplotInstalled()) {
        throw host::HostError(
            "cannot draw the picture: gnuplot is not installed (the Debian package gnuplot-nox "
            "has it; --no-picture renders without it)");
    }
    const std::string stem = fileStem(path);
    const RenderTargets targets = renderTargets(plan, stem);
    const auto locks = readyFolders(targets, plan, "kxhost render " + path);

    if (arguments.has("verbose")) {
        streams.err << describeRender(path, plan);
    }
    for (const std::string& warning : plan.warnings) {
        streams.err << "kxhost: warning: " << warning << '\n';
    }

    OutputLedger& ledger = outputLedger();
    StagedOutputs staged(ledger);
    std::vector<int64_t> momentSamples;
    for (const PinEventLabel& label : plan.eventLabels) {
        momentSamples.push_back(label.event.at);
    }
    std::sort(momentSamples.begin(), momentSamples.end());
    RenderRecorder recorder(
        ledger, {targets.wav, targets.csv, outputs, static_cast<int>(plan.script.sampleRate),
                 divideChanges(plan), momentSamples, PictureMoments,
                 60.0 * rate / plan.script.tempo, plan.format});
    const std::size_t pictureSlot = ledger.add(targets.picture, "");
    const std::size_t scriptSlot = ledger.add(targets.script, "");

    const host::RenderFeed feed = [&inputs](int32_t pin, int64_t first, std::span<float> samples) {
        const auto found = inputs.find(pin);
        if (found != inputs.end()) {
            found->second->fill(first, samples);
        }
    };

    const host::SinglePartPlugin plugin(library);
    host::RenderTake take;
    // From here to the end a signal stops the render, not the process: the files are put in
    // place as far as it got.
    const InterruptRequests requests;
    {
        ProgressBar bar(quiet ? nullptr : stderr);
        ledger.arm(rate);
        take = host::streamScript(
            plugin, plan.script,
            [&recorder](const host::RenderedBlock& block, const host::RenderTake& soFar) {
                recorder.block(block, soFar);
            },
            [&bar, &ledger](int64_t done, int64_t total) {
                ledger.setSamplesDone(done);
                bar.update(done, total);
            },
            inputs.empty() ? host::RenderFeed{} : feed,
            [] { return InterruptRequests::signal() != 0; });
    }
    const int interrupted = InterruptRequests::signal();
    recorder.finish(take);
    const int64_t rendered = take.beats.length();
    if (interrupted != 0 && rendered == 0) {
        streams.err << "kxhost: interrupted before the first block; no file written\n";
        return interruptedStatus(interrupted);
    }
    const std::string clipped = clippedText(outputs, recorder.clipped());
    if (!clipped.empty()) {
        streams.err << "kxhost: warning: " << targets.wav << ": " << sampleFormatText(plan.format)
                    << " samples hold [-1, 1]; clipped " << clipped << '\n';
    }

    // An interrupted render is reported as long as it got.
    RenderPlan done = plan;
    done.script.length = rendered;
    const std::vector<Moment> moments = runMoments(done, take);
    const std::optional<PulseTrain>& pulse = recorder.pulseTrain();
    const std::vector<host::LockStretch> noStretches;
    const RenderReport report{description,
                              done,
                              take,
                              recorder.outputs(),
                              pulse ? &*pulse : nullptr,
                              pulse ? pulse->stretches : noStretches,
                              moments};
    std::vector<std::string> failures = recorder.failures();
    std::vector<WrittenFile> files;
    bool drawn = false;
    bool scripted = false;
    if (failures.empty() && plan.picture && pulse) {
        try {
            drawn = drawPicture(report, targets, ledger, pictureSlot, scriptSlot);
            scripted = true;
        } catch (const host::HostError& failure) {
            if (InterruptRequests::signal() == 0) {
                failures.emplace_back(failure.what());
            } else {
                // Ctrl-C reached gnuplot too: the files go in place without the picture.
                ledger.discard(pictureSlot);
                ledger.discard(scriptSlot);
            }
        }
    }
    if (failures.empty()) {
        staged.commit();
        files.push_back({"wav", targets.wav, outputs, std::nullopt});
        if (pulse && recorder.csvWritten()) {
            files.push_back({"edges-csv", targets.csv, {}, pulse->edges});
        }
        if (drawn) {
            files.push_back({"picture", targets.picture, {}, std::nullopt});
        }
        if (scripted) {
            files.push_back({"picture-script", targets.script, {}, std::nullopt});
        }
        if (scripted && !drawn) {
            streams.err << "kxhost: warning: gnuplot is not installed: " << targets.picture
                        << " is not drawn; its script is written\n";
        }
    }
    if (arguments.has("json")) {
        writeChecked(out,
                     renderAsJson(report, files)
                             .dump(2, ' ', false, nlohmann::json::error_handler_t::replace) +
                         '\n',
                     "standard output");
    } else if (!quiet) {
        out << renderSummary(report)
            << (files.empty() ? "" : wroteText(files, sampleFormatText(plan.format)));
    }
    out.flush();
    if (!failures.empty()) {
        std::string message;
        for (const std::string& failure : failures) {
            message += (message.empty() ? "" : "; ") + failure;
        }
        throw host::HostError(message +
                              "; no file was put in place, earlier ones are as they were");
    }
    if (const int stopped = InterruptRequests::signal(); stopped != 0) {
        char line[128];
        const double seconds = static_cast<double>(rendered) / rate;
        static_cast<void>(std::snprintf(line, sizeof line, "kxhost: interrupted at %.2f s; %s\n",
                                        seconds, holdsText(rendered, rate).c_str()));
        streams.err << line;
        return interruptedStatus(stopped);
    }
    return 0;
}

}  // namespace

Command renderCommand() {
    return {"render",
            "PLUGIN",
            "",
            "run a single-part plug-in with audio outputs for a scripted transport, writing a "
            "WAV file, a CSV of its pulse edges and a picture",
            RenderDescription,
            &renderOptions,
            &runRender};
}

}  // namespace kx::tool
