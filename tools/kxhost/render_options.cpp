// The options of `kxhost render`: one row each, from which its help, its usage line, the
// manual page's list and the checks of the values are made.
#include <cstdint>

#include "tools/kxhost/render_plan.h"

namespace kx::tool {

const char* const RenderDescription =
    R"(Runs PLUGIN, a single-part plug-in with audio outputs, in the reference host for a
scripted transport, and writes into the output folder as it goes:
  NAME.wav        every audio output, one channel each, in --format's samples
                  (WAVE_FORMAT_EXTENSIBLE, no loudspeaker positions)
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
values at their own sample. A time T, the length of --seconds too, may also be a beat of
the transport, NNb or NN.5b (16b): the first sample at which the transport, moved by its
tempo, starts, stops and jumps, is at that beat or past it. A stopped transport reaches no
further beat; a jump forward reaches the beats it jumps over, where it applies; a jump back
takes no beat back (a beat reached before it stays there, one not yet reached comes when
the transport gets there again). A beat never reached within the render is refused, except
as the TO of --no-time-info, which then lasts to the end. Audio inputs hear silence unless
--input feeds them; every other input gets its default before the first sample unless
--set gives it a value; one pin is set once there, by one option.
)";

const std::vector<OptionRule>& renderOptions() {
    static const std::vector<OptionRule> options = {
        {.name = "sample-rate",
         .shortName = 'r',
         .valueName = "HZ",
         .check = ValueCheck::SampleRate,
         .defaultText = "44100",
         .min = 1,
         .max = MostSampleRate,
         .help = "samples per second"},
        {.name = "block-size",
         .shortName = 'b',
         .valueName = "N|MIN:MAX",
         .check = ValueCheck::WholeOrRange,
         .defaultText = "64",
         .min = 1,
         .max = MostBlockSize,
         .help = "samples per block, or a random size for each block from MIN to MAX"},
        {.name = "seed",
         .valueName = "N",
         .check = ValueCheck::Whole,
         .defaultText = "1",
         .min = 0,
         .max = UINT32_MAX,
         .help = "the seed of the random block sizes of -b MIN:MAX"},
        {.name = "seconds",
         .valueName = "T",
         .check = ValueCheck::Text,
         .defaultText = "10",
         .help = "the render's length; without it, the longest --input file's length (not "
                 "known of standard input), or the default when no file is given"},
        {.name = "tempo",
         .valueName = "BPM",
         .check = ValueCheck::Positive,
         .defaultText = "120",
         .help = "the tempo at the start, in beats per minute"},
        {.name = "divide",
         .valueName = "N",
         .check = ValueCheck::Text,
         .help = "the plug-in's first enumeration input (bpm_clock: Pulse Divide), sent as the "
                 "pin's event before the first sample (default: the pin's default)"},
        {.name = "start-at",
         .valueName = "T",
         .check = ValueCheck::Text,
         .repeatable = true,
         .help = "start the transport (without it or --stopped, at 1 s)"},
        {.name = "stop-at",
         .valueName = "T",
         .check = ValueCheck::Text,
         .repeatable = true,
         .help = "stop the transport"},
        {.name = "jump-at",
         .valueName = "T:BEAT",
         .check = ValueCheck::Text,
         .repeatable = true,
         .help = "move the transport to beat position BEAT, at most 2^53 either way"},
        {.name = "tempo-at",
         .valueName = "T:BPM",
         .check = ValueCheck::Text,
         .repeatable = true,
         .help = "change the tempo"},
        {.name = "divide-at",
         .valueName = "T:N",
         .check = ValueCheck::Text,
         .repeatable = true,
         .help = "a new value of the enumeration input"},
        {.name = "no-time-info",
         .valueName = "FROM:TO",
         .check = ValueCheck::Text,
         .repeatable = true,
         .help = "the host answers without time information from FROM to TO (FROM,TO for "
                 "clock times); stretches that overlap make one"},
        {.name = "input",
         .valueName = "NAME=SOURCE",
         .check = ValueCheck::Text,
         .repeatable = true,
         .help = "feed audio input NAME from SOURCE: a WAV file at the render's rate (FILE:C "
                 "for its channel C, the first by default; - for standard input), silence, "
                 "sine:FREQ[:AMP] or impulse[:AMP]"},
        {.name = "set",
         .valueName = "NAME=VALUE",
         .check = ValueCheck::Text,
         .repeatable = true,
         .help = "set input pin NAME before the first sample: a number, on/off, or an "
                 "enumeration's choice by name"},
        {.name = "set-at",
         .valueName = "T:NAME=VALUE",
         .check = ValueCheck::Text,
         .repeatable = true,
         .help = "set input pin NAME at time T"},
        {.name = "out",
         .shortName = 'o',
         .valueName = "DIR",
         .check = ValueCheck::Text,
         .defaultText = "kxhost-render",
         .help = "the output folder, made when missing"},
        {.name = "wav",
         .valueName = "FILE",
         .check = ValueCheck::Text,
         .help = "write the WAV file at FILE instead of DIR/NAME.wav"},
        {.name = "csv",
         .valueName = "FILE",
         .check = ValueCheck::Text,
         .help = "write the edge CSV at FILE instead of DIR/NAME-edges.csv"},
        {.name = "no-overwrite",
         .shortName = 'n',
         .help = "refuse to render when a file it would write or remove exists"},
        {.name = "format",
         .valueName = "float|s16|s24|s32",
         .check = ValueCheck::Choice,
         .defaultText = "float",
         .help = "the WAV file's samples: 32-bit float, or 16-, 24- or 32-bit integers, which "
                 "clip values outside [-1, 1] and say so"},
        {.name = "stopped", .help = "keep the transport stopped unless --start-at starts it"},
        {.name = "no-picture", .help = "write no picture"},
        {.name = "json", .help = "print the summary and the files written as one JSON object"},
        {.name = "quiet", .shortName = 'q', .help = "no progress bar and no summary"},
        {.name = "verbose",
         .shortName = 'v',
         .help = "say on standard error what is rendered, before rendering"},
    };
    return options;
}

}  // namespace kx::tool
