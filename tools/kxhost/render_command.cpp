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
#include "tools/kxhost/progress_bar.h"
#include "tools/kxhost/render_json.h"
#include "tools/kxhost/render_picture.h"
#include "tools/kxhost/render_plan.h"
#include "tools/kxhost/render_recorder.h"
#include "tools/kxhost/render_summary.h"

namespace kx::tool {
namespace {

constexpr const char* RenderUsage = R"(usage: kxhost render PLUGIN [OPTIONS]

Runs PLUGIN, a single-part plug-in with audio outputs, in the reference host for a
scripted transport, and writes into the output folder as it goes:
  NAME.wav        every audio output, one channel each, 32-bit float (WAVE_FORMAT_EXTENSIBLE,
                  no loudspeaker positions)
  NAME-edges.csv  when an output is a pulse train (two levels, at least two pulses): its
                  every edge: sample, rising or falling, the host's beat position there, and
                  the phase error in beats at each correction
  NAME.png        the pulse train over the host's beat grid around the start and each change,
                  and the phase error of each correction (NAME.gp, run in the folder, draws
                  it again)
and prints a summary: the peak and RMS of each output; for a pulse train the edges, when
they locked, how far edges stood from the grid after the lock; and every announcement the
plug-in made. NAME is the plug-in's file name. Renders of any length stream to disk; the
WAV format holds 4 GB. The folder, the files and gnuplot are checked before the render.

Times T count from the start of the render, in seconds (2.5), as a clock time
[[hh:]mm:]ss[.frac] (1:30) or in samples (44100s); a rate HZ may be written 48k. The
transport stands at beat 0 and starts at 1 s unless --start-at or --stopped says
otherwise; its changes apply at the first block that starts at or after their time, pin
values at their own sample. A time T may also be a beat of the transport, NNb or NN.5b
(16b): the first sample at which the transport, moved by its tempo, starts, stops and
jumps, is at that beat or past it. A stopped transport reaches no further beat; a jump
forward reaches the beats it jumps over, where it applies; a jump back takes no beat back
(a beat reached before it stays there, one not yet reached comes when the transport gets
there again). A beat never reached within the render is refused, except as the TO of
--no-time-info, which then lasts to the end. Audio inputs hear silence unless --input
feeds them; every other input gets its default before the first sample unless --set gives
it a value.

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
  --input NAME=SOURCE  feed audio input NAME from SOURCE: a WAV file (its first channel,
                       at the render's rate), silence, sine:FREQ[:AMP] or impulse[:AMP]
  --set NAME=VALUE     set input pin NAME before the first sample: a number, on/off, or
                       an enumeration's choice by name           (repeatable)
  --set-at T:NAME=VALUE
                       set input pin NAME at time T              (repeatable)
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
         << shortNumber(static_cast<double>(script.sampleRate)) << " Hz, " << blocksText(script);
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
                    (file.channels.size() == 1 ? " channel" : " channels") +
                    ", 32-bit float: " + names + ")\n";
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
    // Loaded once: the description and the render use the same loaded library.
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
            "cannot draw the picture: gnuplot is not installed (tools/setup-machine installs "
            "it; --no-picture renders without it)");
    }
    const std::string stem = fileStem(path);
    const std::string base = (std::filesystem::path(plan.outDir) / stem).string();
    RenderRecorder recorder(base + ".wav", base + "-edges.csv", outputs,
                            static_cast<int>(plan.script.sampleRate), divideChanges(plan));

    if (arguments.has("verbose")) {
        streams.err << describeRender(path, plan);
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
        out << renderSummary(report) << wroteText(files);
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
            "run a single-part plug-in with audio outputs for a scripted transport,\n"
            "                   writing a WAV file, a CSV of its pulse edges and a picture",
            RenderUsage, &renderOptions, &runRender};
}

}  // namespace kx::tool
