#include "tools/kxhost/render_picture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>

#include "host/run/host_error.h"
#include "tools/kxhost/system_reason.h"

namespace kx::tool {
namespace {

constexpr std::size_t MostWindows = PictureMoments + 1;  // and the end
constexpr int Width = 1500;
constexpr int TitleHeight = 70;
constexpr int RowHeight = 260;
constexpr int ErrorHeight = 380;
constexpr double SmallestError = 1e-6;  // where the logarithmic axis begins

// A panel of the picture: one of the sketch's windows and what its title says.
struct Window {
    const PulseSketch::Window* kept;
    std::string label;
    bool marked = false;  // a moment to mark with a line
};

std::string number(double value) {
    char text[40];
    static_cast<void>(std::snprintf(text, sizeof text, "%.9g", value));
    return text;
}

// A text inside a gnuplot double-quoted string.
std::string quoted(const std::string& text) {
    std::string escaped = "\"";
    for (char c : text) {
        if (c == '\n') {
            escaped += "\\n";
            continue;
        }
        if (c == '"' || c == '\\') {
            escaped += '\\';
        }
        escaped += c;
    }
    return escaped + "\"";
}

class Script {
public:
    void line(const std::string& text) { text_ += text + "\n"; }

    // A named block of rows, one point per row.
    void data(const std::string& name, const std::vector<std::vector<double>>& rows) {
        line("$" + name + " << EOD");
        for (const auto& row : rows) {
            std::string text;
            for (double value : row) {
                if (!text.empty()) {
                    text += ' ';
                }
                text += number(value);
            }
            line(text);
        }
        if (rows.empty()) {
            line("NaN NaN");  // gnuplot draws nothing for it, but keeps the plot valid
        }
        line("EOD");
    }

    const std::string& text() const noexcept { return text_; }

private:
    std::string text_;
};

class Picture {
public:
    explicit Picture(const RenderReport& report)
        : report_(report), rate_(static_cast<double>(report.plan.script.sampleRate)) {}

    std::string script(const std::string& pngPath) {
        const std::vector<Window> windows = pickWindows();
        const std::size_t columns = std::min<std::size_t>(3, windows.size());
        const std::size_t rows = (windows.size() + columns - 1) / columns;
        const int height = TitleHeight + static_cast<int>(rows) * RowHeight + ErrorHeight;

        script_.line("set terminal pngcairo size " + std::to_string(Width) + "," +
                     std::to_string(height) + " font 'Sans,10' noenhanced");
        script_.line("set output " + quoted(pngPath));
        script_.line("set multiplot title " + quoted(title()) + " font 'Sans,12'");
        script_.line("set lmargin 9; set rmargin 2; set tmargin 2; set bmargin 3");
        for (std::size_t i = 0; i < windows.size(); ++i) {
            const double x = static_cast<double>(i % columns) / static_cast<double>(columns);
            const double top =
                1.0 - static_cast<double>(TitleHeight + static_cast<int>(i / columns) * RowHeight) /
                          height;
            script_.line("set origin " + number(x) + "," + number(top - 1.0 * RowHeight / height));
            script_.line("set size " + number(1.0 / static_cast<double>(columns)) + "," +
                         number(1.0 * RowHeight / height));
            windowPanel(windows[i], i);
        }
        script_.line("set origin 0,0");
        script_.line("set size 1," + number(1.0 * (ErrorHeight - 10) / height));
        errorPanel();
        script_.line("unset multiplot");
        return script_.text();
    }

private:
    std::string title() const {
        const host::RenderScript& script = report_.plan.script;
        std::string text = report_.description.name.value_or("plug-in") + ": " +
                           report_.pulse->name + ", " +
                           secondsText(script.length, script.sampleRate) + " at " + number(rate_) +
                           " Hz, tempo " + shortNumber(script.tempo);
        const PulseSketch& sketch = report_.pulse->sketch;
        if (std::any_of(sketch.windows().begin(), sketch.windows().end(),
                        [](const PulseSketch::Window& window) { return window.thinned; }) ||
            sketch.end().thinned) {
            text += " (windows of more than " + std::to_string(PulseSketch::MostSteps) +
                    " edges show their first)";
        }
        if (report_.moments.size() + 1 > MostWindows) {
            text +=
                std::string(" (the first ") + std::to_string(MostWindows - 1) + " moments shown)";
        }
        return text +
               "\nblue: the pulse train;  dark lines: the host's beats;  light lines: the "
               "1/divide grid its falling edges lock to;  red dashes: the change";
    }

    double secondsOf(double sample) const { return sample / rate_; }

    // The sketch's windows, labelled by their moments, and the end.
    std::vector<Window> pickWindows() const {
        const PulseSketch& sketch = report_.pulse->sketch;
        const float rate = report_.plan.script.sampleRate;
        std::vector<Window> windows;
        for (const PulseSketch::Window& kept : sketch.windows()) {
            Window window{&kept, kept.at == 0 ? "render start" : "", kept.at > 0};
            for (const Moment& moment : report_.moments) {
                if (moment.at == kept.at) {
                    window.label += (window.label.empty() ? "" : ", ") + moment.label;
                    window.marked = true;
                }
            }
            window.label += "  (" + secondsText(kept.at, rate) + ")";
            windows.push_back(window);
        }
        const PulseSketch::Window& end = sketch.end();
        windows.push_back({&end,
                           "end of render  (" + secondsText(end.from, rate) + " to " +
                               secondsText(end.to, rate) + ")",
                           false});
        return windows;
    }

    // The pulse train as steps: its level at the window's start, then each edge.
    std::vector<std::vector<double>> pulseSteps(const Window& window) const {
        const PulseSketch::Window& kept = *window.kept;
        std::vector<std::vector<double>> steps;
        float level = kept.levelBefore;
        steps.push_back({secondsOf(static_cast<double>(kept.from)), static_cast<double>(level)});
        for (const PulseSketch::Step& step : kept.steps) {
            level = step.level;
            steps.push_back(
                {secondsOf(static_cast<double>(step.sample)), static_cast<double>(level)});
        }
        steps.push_back({secondsOf(static_cast<double>(kept.to)), static_cast<double>(level)});
        return steps;
    }

    // Places where the host's beat stands on a multiple of 1/divide, the divide in force.
    std::vector<std::vector<double>> divideGrid(const Window& window) const {
        std::vector<std::vector<double>> lines;
        const std::vector<host::DivideChange> divides = divideChanges(report_.plan);
        int64_t from = window.kept->from;
        while (from < window.kept->to) {
            int32_t divide = 1;
            int64_t to = window.kept->to;
            for (const host::DivideChange& change : divides) {
                if (change.at <= from) {
                    divide = std::max(change.divide, 1);
                } else {
                    to = std::min(to, change.at);
                    break;
                }
            }
            for (double place : report_.take.beats.crossings(from, to, 1.0 / divide)) {
                lines.push_back({secondsOf(place)});
            }
            from = to;
        }
        return lines;
    }

    std::vector<std::vector<double>> beatGrid(const Window& window) const {
        std::vector<std::vector<double>> lines;
        for (double place : report_.take.beats.crossings(window.kept->from, window.kept->to, 1.0)) {
            lines.push_back({secondsOf(place)});
        }
        return lines;
    }

    void windowPanel(const Window& window, std::size_t index) {
        const double bottom = static_cast<double>(report_.pulse->low);
        const double span = std::max(static_cast<double>(report_.pulse->high) - bottom, 0.1);
        const std::string name = "w" + std::to_string(index);
        script_.data(name + "pulse", pulseSteps(window));
        script_.data(name + "beat", beatGrid(window));
        script_.data(name + "grid", divideGrid(window));

        const double yLow = bottom - 0.15 * span;
        const double yHigh = bottom + 1.3 * span;
        script_.line("set title " + quoted(window.label));
        script_.line("set xrange [" + number(secondsOf(static_cast<double>(window.kept->from))) +
                     ":" + number(secondsOf(static_cast<double>(window.kept->to))) + "]");
        script_.line("set yrange [" + number(yLow) + ":" + number(yHigh) + "]");
        script_.line("set xlabel 'time (s)' offset 0,0.5");
        script_.line("set ylabel " + quoted(report_.pulse->name) + " offset 1,0");
        script_.line("set ytics (" + number(bottom) + ", " + number(bottom + span) + ")");
        script_.line("set xtics auto; unset key; set grid noxtics noytics");
        script_.line("unset logscale y; set format y '%g'");
        if (window.marked) {
            const std::string at = number(secondsOf(static_cast<double>(window.kept->at)));
            script_.line("set arrow 1 from " + at + ", graph 0 to " + at +
                         ", graph 1 nohead front lc rgb '#d62728' lw 2 dt 2");
        }
        const std::string height = number(yHigh - yLow);
        script_.line("plot $" + name + "grid using 1:(" + number(yLow) + "):(0):(" + height +
                     ") with vectors nohead lc rgb '#a8a8a8' lw 1 dt 2, \\");
        script_.line("     $" + name + "beat using 1:(" + number(yLow) + "):(0):(" + height +
                     ") with vectors nohead lc rgb '#404040' lw 1.5, \\");
        script_.line("     $" + name + "pulse using 1:2 with steps lc rgb '#1f5fbf' lw 2");
        script_.line("unset arrow");
    }

    void errorPanel() {
        std::vector<std::vector<double>> ahead;
        std::vector<std::vector<double>> behind;
        for (const PulseSketch::Correction& correction : report_.pulse->sketch.corrections()) {
            const std::vector<double> point = {secondsOf(static_cast<double>(correction.sample)),
                                               std::max(std::abs(correction.error), SmallestError)};
            (correction.error >= 0.0 ? ahead : behind).push_back(point);
        }
        std::vector<std::vector<double>> locks;
        for (const host::LockStretch& stretch : report_.stretches) {
            if (stretch.lockedAt) {
                locks.push_back(
                    {secondsOf(static_cast<double>(*stretch.lockedAt)), host::LockThreshold});
            }
        }
        script_.data("ahead", ahead);
        script_.data("behind", behind);
        script_.data("locks", locks);

        const double end = secondsOf(static_cast<double>(report_.plan.script.length));
        const std::size_t stride = report_.pulse->sketch.correctionStride();
        script_.line(std::string("set title 'phase error at ") +
                     (stride > 1 ? "every " +
                                       (stride == 2 ? std::string("second")
                                                    : std::to_string(stride) + "th") +
                                       " correction (thinned)"
                                 : std::string("each correction")) +
                     ": how far, in beats, the host stands from where the edge belongs'");
        script_.line("set xrange [0:" + number(end) + "]");
        script_.line("set logscale y; set yrange [" + number(SmallestError) + ":1]");
        script_.line("set format y '%g'; set ytics auto; set xtics auto");
        script_.line("set grid xtics ytics lc rgb '#e0e0e0'");
        script_.line("set xlabel 'time (s)'; set ylabel '|phase error| (beats)' offset 1,0");
        script_.line("set key bottom left opaque box");
        script_.line("set arrow 1 from graph 0, first " + number(host::LockThreshold) +
                     " to graph 1, first " + number(host::LockThreshold) +
                     " nohead lc rgb '#2ca02c' lw 1.5 dt 2");
        script_.line(
            "set label 1 'locked below 0.001 beat' at graph 0.005, first 0.0007 "
            "tc rgb '#2ca02c'");
        int tag = 2;
        for (const Moment& moment : report_.moments) {
            const std::string at = number(secondsOf(static_cast<double>(moment.at)));
            std::string arrow = "set arrow " + std::to_string(tag) + " from " + at;
            arrow += ", graph 0 to " + at + ", graph 1 nohead lc rgb '#d62728' lw 1.5 dt 2";
            script_.line(arrow);
            // Labels of neighbouring changes take turns at two heights.
            const std::string height = tag % 2 == 0 ? "0.96" : "0.90";
            std::string label = "set label " + std::to_string(tag) + " " + quoted(moment.label);
            label += " at " + at;
            label += ", graph " + height + " offset 0.5,0 tc rgb '#d62728'";
            script_.line(label);
            ++tag;
        }
        script_.line(
            "plot $ahead using 1:2 with points pt 7 ps 0.5 lc rgb '#d62728' "
            "title 'host ahead of the pulses', \\");
        script_.line(
            "     $behind using 1:2 with points pt 7 ps 0.5 lc rgb '#1f5fbf' "
            "title 'host behind the pulses', \\");
        script_.line(
            "     $locks using 1:2 with points pt 9 ps 2 lc rgb '#2ca02c' "
            "title 'locked'");
        script_.line("unset arrow; unset label");
    }

    const RenderReport& report_;
    double rate_;
    Script script_;
};

}  // namespace

std::string pictureScript(const RenderReport& report, const std::string& pngPath) {
    return Picture(report).script(pngPath);
}

}  // namespace kx::tool
