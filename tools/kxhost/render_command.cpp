#include <algorithm>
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
#include "tools/kxhost/progress_bar.h"
#include "tools/kxhost/render_json.h"
#include "tools/kxhost/render_picture.h"
#include "tools/kxhost/render_plan.h"
#include "tools/kxhost/render_recorder.h"
#include "tools/kxhost/render_summary.h"
#include "tools/kxhost/render_targets.h"
#include "tools/kxhost/staged_file.h"

namespace kx::tool {
namespace {

constexpr const char* RenderUsage = R"(usage: kxhost render PLUGIN [OPTIONS]

Runs PLUGIN, a single-part plug-in with audio outputs, in the reference host for a
scripted transport, and writes into the output folder:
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
plug-in made. NAME is the plug-in's file name. Renders of any length stream to disk in
memory that does not grow with their length; the WAV format holds 4 GB.

Everything is checked before any file is opened: the inputs, gnuplot, the folders and the
names. Each file is written under a temporary name beside its own and put in place when
the render is done; a render that fails leaves the earlier files as they were, and one
that succeeds removes those of an earlier render it does not make (its picture, say).
Ctrl-C, SIGTERM and SIGHUP stop the render at the next block: the files then hold every
block so far and are put in place, and the exit status is 130, 143 or 129. A plug-in that
crashes leaves the files of every block before it. One render writes into a folder at a
time: a second one is refused, naming the first.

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
  --wav FILE           write the WAV file at FILE instead of DIR/NAME.wav
  --csv FILE           write the edge CSV at FILE instead of DIR/NAME-edges.csv
  -n, --no-overwrite   refuse to render when a file it would write or remove exists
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
        text += "  " + file.path + "  (";
        if (file.kind == "wav") {
            std::string names;
            for (const std::string& channel : file.channels) {
                names += (names.empty() ? "" : ", ") + channel;
            }
            text += std::to_string(file.channels.size()) +
                    (file.channels.size() == 1 ? " channel" : " channels") +
                    ", 32-bit float: " + names;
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
void drawPicture(const RenderReport& report, const RenderTargets& targets, OutputLedger& ledger,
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
        std::ofstream script(path, std::ios::binary);
        script << text;
        script.close();
        if (!script) {
            throw host::HostError(named + ": cannot write");
        }
        return static_cast<uint64_t>(text.size());
    };
    ledger.setWhole(scriptSlot,
                    writeScript(stagedScript, pictureScript(report, pictureName), targets.script));
    writeScript(runScript,
                pictureScript(report, std::filesystem::path(stagedPicture).filename().string()),
                targets.script);
    runGnuplot(targets.folder, std::filesystem::path(runScript).filename().string(),
               targets.script);
    std::error_code error;
    ledger.setWhole(pictureSlot, std::filesystem::file_size(stagedPicture, error));
    if (error) {
        throw host::HostError(targets.picture + ": gnuplot wrote no picture");
    }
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

    // Whatever can fail without the render is found before any file is opened: the inputs,
    // gnuplot, the folders and the names.
    const auto rate = static_cast<double>(plan.script.sampleRate);
    std::map<int32_t, std::unique_ptr<InputSignal>> inputs;
    for (const InputPlan& input : plan.inputs) {
        inputs[input.pin] = openInput(input, rate);
    }
    if (plan.picture && !gnuplotInstalled()) {
        throw host::HostError(
            "cannot draw the picture: gnuplot is not installed (tools/setup-machine installs "
            "it; --no-picture renders without it)");
    }
    const std::string stem = fileStem(path);
    const RenderTargets targets = renderTargets(plan, stem);
    const auto locks = readyFolders(targets, plan, "kxhost render " + path);

    if (arguments.has("verbose")) {
        streams.err << describeRender(path, plan);
    }

    OutputLedger& ledger = outputLedger();
    StagedOutputs staged(ledger);
    std::vector<int64_t> momentSamples;
    for (const PinEventLabel& label : plan.eventLabels) {
        momentSamples.push_back(label.event.at);
    }
    std::sort(momentSamples.begin(), momentSamples.end());
    RenderRecorder recorder(
        ledger,
        {targets.wav, targets.csv, outputs, static_cast<int>(plan.script.sampleRate),
         divideChanges(plan), momentSamples, PictureMoments, 60.0 * rate / plan.script.tempo});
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
    if (failures.empty() && plan.picture && pulse) {
        try {
            drawPicture(report, targets, ledger, pictureSlot, scriptSlot);
            drawn = true;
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
            files.push_back({"picture-script", targets.script, {}, std::nullopt});
        }
    }
    if (arguments.has("json")) {
        out << renderAsJson(report, files)
                   .dump(2, ' ', false, nlohmann::json::error_handler_t::replace)
            << '\n';
    } else if (!quiet) {
        out << renderSummary(report) << (files.empty() ? "" : wroteText(files));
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
            "run a single-part plug-in with audio outputs for a scripted transport,\n"
            "                   writing a WAV file, a CSV of its pulse edges and a picture",
            RenderUsage, &renderOptions, &runRender};
}

}  // namespace kx::tool
