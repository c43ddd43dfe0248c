#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>

#include "host/describe/plugin_description.h"
#include "host/measure/edge_analysis.h"
#include "host/measure/scripted_render.h"
#include "host/run/host_error.h"
#include "host/run/plugin_library.h"
#include "tools/kxhost/command_line.h"
#include "tools/kxhost/commands.h"
#include "tools/kxhost/input_signals.h"
#include "tools/kxhost/pin_settings.h"
#include "tools/kxhost/plugin_file.h"
#include "tools/kxhost/progress_bar.h"
#include "tools/kxhost/render_json.h"
#include "tools/kxhost/render_picture.h"
#include "tools/kxhost/render_plan.h"
#include "tools/kxhost/render_recorder.h"
#include "tools/kxhost/render_summary.h"

namespace kx::tool {
namespace {

std::string fileStem(const std::string& path) {
    return std::filesystem::path(path).stem().string();
}

std::vector<int64_t> boundaries(const std::vector<Moment>& moments) {
    std::vector<int64_t> samples;
    samples.reserve(moments.size());
    for (const Moment& moment : moments) {
        samples.push_back(moment.at);
    }
    return samples;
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
        if (file.kind == "wav") {
            std::string names;
            for (const std::string& channel : file.channels) {
                names += (names.empty() ? "" : ", ") + channel;
            }
            text += "  " + file.path + "  (" + std::to_string(file.channels.size()) +
                    (file.channels.size() == 1 ? " channel, " : " channels, ");
            text.append(format).append(": ").append(names).append(")\n");
        } else if (file.kind == "edges-csv") {
            text += "  " + file.path + "  (" + std::to_string(file.edges.value_or(0)) + " edges)\n";
        } else if (file.kind == "picture") {
            text += "  " + file.path + "  (the picture; ";
        } else {
            text += file.path + " draws it again)\n";
        }
    }
    return text;
}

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

    // Whatever can fail without the render is found before it.
    std::error_code error;
    std::filesystem::create_directories(plan.outDir, error);
    if (error) {
        throw host::HostError(plan.outDir + ": cannot make the folder: " + error.message());
    }
    if (plan.picture && !gnuplotInstalled()) {
        throw host::HostError(
            "cannot draw the picture: gnuplot is not installed (the Debian package gnuplot-nox "
            "has it; --no-picture renders without it)");
    }
    const std::string stem = fileStem(path);
    const std::string base = (std::filesystem::path(plan.outDir) / stem).string();
    RenderRecorder recorder(base + ".wav", base + "-edges.csv", outputs,
                            static_cast<int>(plan.script.sampleRate), divideChanges(plan),
                            plan.format);

    if (arguments.has("verbose")) {
        streams.err << describeRender(path, plan);
    }
    for (const std::string& warning : plan.warnings) {
        streams.err << "kxhost: warning: " << warning << '\n';
    }

    // The inputs' files are opened before the render too; an input without --input hears
    // silence.
    std::map<int32_t, std::unique_ptr<InputSignal>> inputs;
    for (const InputPlan& input : plan.inputs) {
        inputs[input.pin] = openInput(input, static_cast<double>(plan.script.sampleRate));
    }
    const host::RenderFeed feed = [&inputs](int32_t pin, int64_t first, std::span<float> samples) {
        const auto found = inputs.find(pin);
        if (found != inputs.end()) {
            found->second->fill(first, samples);
        }
    };

    const host::SinglePartPlugin plugin(library);
    host::RenderTake take;
    {
        ProgressBar bar(quiet ? nullptr : stderr);
        take = host::streamScript(
            plugin, plan.script,
            [&recorder](const host::RenderedBlock& block, const host::RenderTake& soFar) {
                recorder.block(block, soFar);
            },
            [&bar](int64_t done, int64_t total) { bar.update(done, total); },
            inputs.empty() ? host::RenderFeed{} : feed);
    }
    recorder.finish();
    const std::string clipped = clippedText(outputs, recorder.clipped());
    if (!clipped.empty()) {
        streams.err << "kxhost: warning: " << base << ".wav: " << sampleFormatText(plan.format)
                    << " samples hold [-1, 1]; clipped " << clipped << '\n';
    }

    const std::vector<Moment> moments = runMoments(plan, take);
    const std::optional<PulseTrain>& pulse = recorder.pulseTrain();
    const std::vector<host::LockStretch> stretches =
        pulse ? host::lockStretches(pulse->edges, take.beats, boundaries(moments))
              : std::vector<host::LockStretch>{};
    const RenderReport report{
        description, plan, take, recorder.outputs(), pulse ? &*pulse : nullptr, stretches, moments};
    std::vector<std::string> failures = recorder.failures();
    std::vector<WrittenFile> files;
    if (recorder.wavWritten()) {
        files.push_back({"wav", base + ".wav", outputs, std::nullopt});
    }
    if (pulse && recorder.csvWritten()) {
        files.push_back({"edges-csv", base + "-edges.csv", {}, pulse->edges.size()});
    }
    if (plan.picture && pulse) {
        try {
            const std::string scriptName = stem + ".gp";
            std::ofstream script(base + ".gp");
            script << pictureScript(report, stem + ".png");
            script.close();
            if (!script) {
                throw host::HostError(base + ".gp: cannot write");
            }
            runGnuplot(plan.outDir, scriptName);
            files.push_back({"picture", base + ".png", {}, std::nullopt});
            files.push_back({"picture-script", base + ".gp", {}, std::nullopt});
        } catch (const host::HostError& failure) {
            failures.emplace_back(failure.what());
        }
    }
    if (arguments.has("json")) {
        out << renderAsJson(report, files)
                   .dump(2, ' ', false, nlohmann::json::error_handler_t::replace)
            << '\n';
    } else if (!quiet) {
        out << renderSummary(report) << wroteText(files, sampleFormatText(plan.format));
    }
    out.flush();
    if (!failures.empty()) {
        std::string message;
        for (const std::string& failure : failures) {
            message += (message.empty() ? "" : "; ") + failure;
        }
        throw host::HostError(message);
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
