#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>

#include "host/edge_analysis.h"
#include "host/host_error.h"
#include "host/plugin_description.h"
#include "host/pulse_edges.h"
#include "host/scripted_render.h"
#include "tools/kxhost/command_line.h"
#include "tools/kxhost/commands.h"
#include "tools/kxhost/edge_csv.h"
#include "tools/kxhost/progress_bar.h"
#include "tools/kxhost/render_json.h"
#include "tools/kxhost/render_picture.h"
#include "tools/kxhost/render_plan.h"
#include "tools/kxhost/render_summary.h"
#include "tools/kxhost/wav_file.h"

namespace kx::tool {
namespace {

constexpr const char* RenderUsage = R"(usage: kxhost render PLUGIN [OPTIONS]

Runs PLUGIN, a single-part plug-in with audio outputs, in the reference host for a
scripted transport, then writes into the output folder:
  NAME.wav        every audio output, one channel each, 32-bit float
  NAME-edges.csv  every edge of the first output: sample, rising or falling, the host's
                  beat position there, and the phase error in beats at each correction
  NAME.png        the pulses over the host's beat grid around the start and each change,
                  and the phase error of each correction (NAME.gp draws it again)
and prints a summary: the edges, when the pulses locked, how far edges stood from the grid
after the lock, and every announcement the plug-in made. NAME is the plug-in's file name.

Times T count from the start of the render, in seconds (2.5), as a clock time
[[hh:]mm:]ss[.frac] (1:30) or in samples (44100s); a rate HZ may be written 48k. The transport stands at beat 0 and starts
at 1 s unless --start-at or --stopped says otherwise; its changes apply at the first block
that starts at or after their time, pin values at their own sample.

  -r, --sample-rate HZ samples per second (44100)
  -b, --block-size N   samples per block (64), or MIN:MAX for a random size per block
  --seed N             the seed of the random block sizes (1)
  --seconds T          length of the render (10)
  --tempo BPM          tempo at the start, in beats per minute (120)
  --divide N           the plug-in's enumeration input (bpm_clock: Pulse Divide), sent as
                       the pin's event before the first sample (the pin's default)
  --start-at T         start the transport (1)        (each of these can be repeated)
  --stop-at T          stop the transport
  --jump-at T:BEAT     move the transport to beat position BEAT
  --tempo-at T:BPM     change the tempo
  --divide-at T:N      a new value of the enumeration input
  --no-time-info FROM:TO
                       the host answers without time information from FROM to TO
                       (FROM,TO for clock times); stretches that overlap make one
  -o, --out DIR        the output folder, made when missing (kxhost-render)
  --stopped            keep the transport stopped unless --start-at starts it
  --no-picture         write no picture
  --json               print the summary and the files written as one JSON object
  -q, --quiet          no progress bar and no summary
  -v, --verbose        say on standard error what is rendered, before rendering
  -h, --help           show this text
)";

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
         << shortNumber(static_cast<double>(script.sampleRate)) << " Hz, blocks of "
         << script.minBlockSize;
    if (script.maxBlockSize != script.minBlockSize) {
        text << " to " << script.maxBlockSize << " (seed " << script.seed << ")";
    }
    text << ", " << shortNumber(script.tempo) << " BPM, " << script.transport.size()
         << " transport changes, " << script.pinEvents.size() << " pin events\n";
    return text.str();
}

// The files written, one line each.
std::string wroteText(const std::vector<WrittenFile>& files) {
    std::string text = "wrote:\n";
    for (const WrittenFile& file : files) {
        if (file.kind == "wav") {
            std::string names;
            for (const std::string& channel : file.channels) {
                names += (names.empty() ? "" : ", ") + channel;
            }
            text += "  " + file.path + "  (" + std::to_string(file.channels.size()) +
                    " channels, 32-bit float: " + names + ")\n";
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

int runRender(const ParsedArguments& arguments, const CommandStreams& streams) {
    std::ostream& out = streams.out;
    if (arguments.positional().size() != 1) {
        throw UsageError("render takes one plug-in (see kxhost render --help)");
    }
    const std::string& path = arguments.positional()[0];
    const host::PluginDescription description = host::describePlugin(path);
    if (description.pluginInterface != host::PluginInterface::SinglePart) {
        throw host::HostError(path + ": a split plug-in; render runs single-part plug-ins");
    }
    const RenderPlan plan = planRender(arguments, description);

    const bool quiet = arguments.has("quiet");
    if (arguments.has("verbose")) {
        streams.err << describeRender(path, plan);
    }

    const host::SinglePartPlugin plugin(path);
    host::RenderTake take;
    {
        ProgressBar bar(quiet ? nullptr : stderr);
        take = host::renderScript(plugin, plan.script,
                                  [&bar](int64_t done, int64_t total) { bar.update(done, total); });
    }

    std::vector<host::PulseEdge> pulseEdges;
    float level = 0.0f;
    host::appendEdges(take.outputs.front().samples, 0, level, pulseEdges);
    const std::vector<host::GridEdge> edges =
        host::measureEdges(pulseEdges, take.beats, divideChanges(plan, take), take.callStarts);
    const std::vector<Moment> moments = runMoments(plan, take);
    const std::vector<host::LockStretch> stretches =
        host::lockStretches(edges, take.beats, boundaries(moments));
    const RenderReport report{description, plan, take, edges, stretches, moments};

    std::error_code error;
    std::filesystem::create_directories(plan.outDir, error);
    if (error) {
        throw host::HostError(plan.outDir + ": cannot make the folder: " + error.message());
    }
    const std::string base = (std::filesystem::path(plan.outDir) / fileStem(path)).string();
    writeWav(base + ".wav", take.outputs, static_cast<int>(plan.script.sampleRate));
    writeEdgeCsv(base + "-edges.csv", edges);
    std::vector<std::string> channels;
    for (const host::RenderedOutput& output : take.outputs) {
        channels.push_back(output.name);
    }
    std::vector<WrittenFile> files = {{"wav", base + ".wav", channels, std::nullopt},
                                      {"edges-csv", base + "-edges.csv", {}, edges.size()}};
    if (plan.picture) {
        const std::string scriptPath = base + ".gp";
        std::ofstream(scriptPath) << pictureScript(report, base + ".png");
        runGnuplot(scriptPath);
        files.push_back({"picture", base + ".png", {}, std::nullopt});
        files.push_back({"picture-script", scriptPath, {}, std::nullopt});
    }
    if (arguments.has("json")) {
        out << renderAsJson(report, files)
                   .dump(2, ' ', false, nlohmann::json::error_handler_t::replace)
            << '\n';
    } else if (!quiet) {
        out << renderSummary(report) << wroteText(files);
    }
    return 0;
}

}  // namespace

Command renderCommand() {
    return {"render",
            "run a single-part plug-in with audio outputs for a scripted transport,\n"
            "                   writing a WAV file, a CSV of its pulse edges and a picture",
            RenderUsage, &renderOptions, &runRender};
}

}  // namespace kx::tool
