// How kxhost render reads its options against the clock's pins: times become samples at
// the sample rate, Pulse Divide values become the pin's event, bad values are refused.
#include "tools/kxhost/render_plan.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host/describe/plugin_description.h"

namespace kx::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using Change = host::Transport::Change;

const host::PluginDescription& clock() {
    static const host::PluginDescription description = host::describePlugin(KX_BPM_CLOCK_PATH);
    return description;
}

tool::RenderPlan plan(const std::vector<std::string>& words) {
    return tool::planRender(tool::ParsedArguments(words, tool::renderOptions()), clock());
}

MATCHER_P3(IsChange, at, change, value, "") {
    return arg.at == static_cast<uint64_t>(at) && arg.change == change && arg.value == value;
}

MATCHER_P3(IsPinEvent, at, pin, value, "") {
    return arg.at == at && arg.pin == pin && arg.value == value;
}

void expectRefused(const std::vector<std::string>& words, const char* message) {
    try {
        plan(words);
        ADD_FAILURE() << "accepted " << testing::PrintToString(words);
    } catch (const tool::UsageError& error) {
        EXPECT_THAT(error.what(), HasSubstr(message)) << testing::PrintToString(words);
    }
}

TEST(RenderPlan, DefaultsSendThePinsDefaultBeforeTheFirstSample) {
    const tool::RenderPlan defaults = plan({});
    EXPECT_EQ(defaults.script.sampleRate, 44100.0f);
    EXPECT_EQ(defaults.script.minBlockSize, 64);
    EXPECT_EQ(defaults.script.maxBlockSize, 64);
    EXPECT_EQ(defaults.script.length, 441000);
    EXPECT_EQ(defaults.script.tempo, 120.0);
    // The transport starts a second in.
    EXPECT_THAT(defaults.script.transport, ElementsAre(IsChange(44100, Change::Start, 0.0)));
    EXPECT_THAT(defaults.script.pinEvents, ElementsAre(IsPinEvent(0, 3, 4)));
    ASSERT_TRUE(defaults.choicePin);
    EXPECT_EQ(defaults.choicePin->name, "Pulse Divide");
    EXPECT_EQ(defaults.outDir, "kxhost-render");
    EXPECT_TRUE(defaults.picture);
}

TEST(RenderPlan, TimesBecomeSamplesAtTheSampleRate) {
    const tool::RenderPlan scripted = plan({"--sample-rate",
                                            "48000",
                                            "--seconds=20",
                                            "--block-size",
                                            "16:700",
                                            "--seed",
                                            "9",
                                            "--tempo",
                                            "90.5",
                                            "--divide",
                                            "12",
                                            "--start-at",
                                            "1",
                                            "--stop-at",
                                            "19.5",
                                            "--jump-at",
                                            "5:16.3",
                                            "--tempo-at",
                                            "10:140",
                                            "--divide-at",
                                            "14:24",
                                            "--divide-at",
                                            "15.0001:1",
                                            "--no-time-info",
                                            "16:30",
                                            "--out",
                                            "x",
                                            "--no-picture"});
    const host::RenderScript& script = scripted.script;
    EXPECT_EQ(script.sampleRate, 48000.0f);
    EXPECT_EQ(script.length, 960000);
    EXPECT_EQ(script.minBlockSize, 16);
    EXPECT_EQ(script.maxBlockSize, 700);
    EXPECT_EQ(script.seed, 9u);
    EXPECT_EQ(script.tempo, 90.5);
    EXPECT_THAT(script.transport,
                testing::UnorderedElementsAre(
                    IsChange(48000, Change::Start, 0.0), IsChange(936000, Change::Stop, 0.0),
                    IsChange(240000, Change::Jump, 16.3), IsChange(480000, Change::Tempo, 140.0),
                    IsChange(768000, Change::AnswerNull, 0.0),
                    // A stretch without time information ends with the render at the latest.
                    IsChange(960000, Change::AnswerRecords, 0.0)));
    EXPECT_THAT(script.pinEvents, ElementsAre(IsPinEvent(0, 3, 12), IsPinEvent(672000, 3, 24),
                                              IsPinEvent(720005, 3, 1)));
    EXPECT_EQ(scripted.outDir, "x");
    EXPECT_FALSE(scripted.picture);
}

TEST(RenderPlan, TheTransportStartsAtOneSecondUnlessToldOtherwise) {
    EXPECT_THAT(plan({"--start-at", "2.5"}).script.transport,
                ElementsAre(IsChange(110250, Change::Start, 0.0)));
    EXPECT_THAT(plan({"--stopped"}).script.transport, testing::IsEmpty());
    EXPECT_THAT(plan({"--stopped", "--start-at", "3"}).script.transport,
                ElementsAre(IsChange(132300, Change::Start, 0.0)));
    // A render of a second or less ends before the default start.
    EXPECT_THAT(plan({"--seconds", "1"}).script.transport, testing::IsEmpty());
    EXPECT_THAT(plan({"-r", "8000", "--stop-at", "4"}).script.transport,
                testing::UnorderedElementsAre(IsChange(8000, Change::Start, 0.0),
                                              IsChange(32000, Change::Stop, 0.0)));
}

TEST(RenderPlan, StretchesWithoutTimeInformationThatOverlapCombine) {
    // 2 to 4 s and 3 to 5 s are one stretch from 2 to 5 s; 5 to 6 s touches it; 8 to 9 s
    // stands apart.
    const tool::RenderPlan overlapping =
        plan({"--stopped", "--no-time-info", "3:5", "--no-time-info", "2:4", "--no-time-info",
              "8:9", "--no-time-info", "5:6", "--no-time-info", "2.5:3"});
    EXPECT_THAT(overlapping.script.transport,
                ElementsAre(IsChange(88200, Change::AnswerNull, 0.0),
                            IsChange(264600, Change::AnswerRecords, 0.0),
                            IsChange(352800, Change::AnswerNull, 0.0),
                            IsChange(396900, Change::AnswerRecords, 0.0)));
}

TEST(RenderPlan, ValuesInTheFormsPeopleTypeThem) {
    EXPECT_EQ(plan({"-r", "48k"}).script.sampleRate, 48000.0f);
    EXPECT_EQ(plan({"-r", "44.1k"}).script.sampleRate, 44100.0f);
    EXPECT_EQ(plan({"-r", "8K"}).script.sampleRate, 8000.0f);
    // Clock times, and sample counts written NNNs.
    EXPECT_EQ(plan({"--seconds", "2:00"}).script.length, 120 * 44100);
    EXPECT_EQ(plan({"-r", "1k", "--seconds", "1:02:03.5"}).script.length, 3723500);
    EXPECT_EQ(plan({"--seconds", "1000s"}).script.length, 1000);
    const tool::RenderPlan clock =
        plan({"--seconds", "3:00", "--start-at", "1:30", "--stop-at", "4410s", "--jump-at",
              "1:00:16.3", "--tempo-at", "2:00.5:90", "--no-time-info", "0:10,0:20"});
    EXPECT_THAT(clock.script.transport,
                testing::UnorderedElementsAre(IsChange(90 * 44100, Change::Start, 0.0),
                                              IsChange(4410, Change::Stop, 0.0),
                                              IsChange(60 * 44100, Change::Jump, 16.3),
                                              IsChange(120 * 44100 + 22050, Change::Tempo, 90.0),
                                              IsChange(10 * 44100, Change::AnswerNull, 0.0),
                                              IsChange(20 * 44100, Change::AnswerRecords, 0.0)));
}

TEST(RenderPlan, ShortFormsOfTheCommonOptions) {
    const tool::RenderPlan shortForms = plan({"-r", "48000", "-b", "16:700", "-o", "x"});
    EXPECT_EQ(shortForms.script.sampleRate, 48000.0f);
    EXPECT_EQ(shortForms.script.minBlockSize, 16);
    EXPECT_EQ(shortForms.script.maxBlockSize, 700);
    EXPECT_EQ(shortForms.outDir, "x");
    const tool::RenderPlan joined = plan({"-b32", "-ox"});
    EXPECT_EQ(joined.script.minBlockSize, 32);
    EXPECT_EQ(joined.outDir, "x");
}

TEST(RenderPlan, BadValuesAreRefusedNamingTheOption) {
    struct Case {
        std::vector<std::string> words;
        const char* message;
    };
    const Case cases[] = {
        {{"--divide", "5"},
         "--divide: '5' is not a choice of Pulse Divide (1, 2, 3, 4, 8, 12, 16, 24)"},
        {{"--divide-at", "2:0"}, "'0' is not a choice of Pulse Divide"},
        {{"--divide-at", "2"}, "--divide-at: '2' is not TIME:N"},
        {{"--block-size", "0"}, "--block-size: '0' must be from 1 to 65536"},
        {{"--block-size", "9:3"}, "has its largest size first"},
        {{"--block-size", "9:"}, "is not N or MIN:MAX"},
        {{"--seed", "-1"}, "--seed: '-1' must be from 0"},
        {{"--tempo", "abc"}, "--tempo: 'abc' is not a number"},
        {{"--tempo", "0"}, "--tempo: '0' must be above 0"},
        {{"--tempo", "inf"}, "is not a number"},
        {{"--seconds", "-3"}, "--seconds: '-3' must be above 0"},
        {{"--seconds", "100000"}, "more than 4 GB, the most the format holds (3 channels"},
        {{"--sample-rate", "44100.5"}, "is not a whole number of samples per second"},
        {{"--start-at", "10"}, "--start-at: '10' is not before the end of the render"},
        {{"--stop-at", "-1"}, "is before the start"},
        {{"--jump-at", "5"}, "--jump-at: '5' is not TIME:BEAT"},
        {{"--tempo-at", "5:-90"}, "must be above 0"},
        {{"--no-time-info", "3:2"}, "ends before it starts"},
        {{"--tempo", "1e400"}, "--tempo: '1e400' is out of range"},
        {{"--seed", "99999999999999999999"}, "is out of range"},
        {{"-r", "44.1001k"}, "'44.1001k' is not a whole number of samples per second"},
        {{"-r", "800k"}, "--sample-rate: '800k' must be from 1 to 768000"},
        {{"-r", "fastk"}, "is not a number"},
        {{"--start-at", "1:60"}, "'1:60' has a field of 60 or more after the first"},
        {{"--start-at", "1:2:3:4"}, "is not a time"},
        {{"--start-at", "1:-2"}, "is not a time"},
        {{"--start-at", "4.5s"}, "'4.5' is not a whole number"},
        {{"--seconds", "0s"}, "--seconds: '0s' must be above 0"},
        {{"--no-time-info", "0:10:0:20"}, "write FROM,TO for clock times"},
        {{"--no-time-info", "1,"}, "is not FROM,TO"},
        {{"--tempo", "90", "--tempo", "100"}, "--tempo is given more than once"},
        {{"-b", "8", "--block-size", "8"}, "--block-size is given more than once"},
        {{"-y"}, "unknown option '-y'"},
        {{"--frobnicate"}, "unknown option '--frobnicate'"},
        {{"--seconds"}, "--seconds needs a value"},
        {{"--no-picture=yes"}, "--no-picture takes no value"},
    };
    for (const Case& c : cases) {
        expectRefused(c.words, c.message);
    }
}

// 120 beats per minute at 44100 Hz, a beat every 22050 samples, from the default start at
// 1 s, which applies at the block from 44160 (690 blocks of 64).
TEST(RenderPlan, TimesInBeatsAreWhereTheTransportReachesThem) {
    const tool::RenderPlan beats =
        plan({"--tempo-at", "4b:60", "--divide-at", "3b:8", "--set-at", "0.5b:Pulse Divide=2",
              "--no-time-info", "2b:4b", "--no-time-info", "3:5"});
    // Beat 4 at 44160 + 88200; the tempo applies from the next block start, 132416.
    EXPECT_THAT(beats.script.transport,
                testing::UnorderedElementsAre(IsChange(44100, Change::Start, 0.0),
                                              IsChange(132360, Change::Tempo, 60.0),
                                              // Beat 2 at 44160 + 44100; 3 s (132300) falls inside,
                                              // so the stretches are one, to 5 s.
                                              IsChange(88260, Change::AnswerNull, 0.0),
                                              IsChange(220500, Change::AnswerRecords, 0.0)));
    EXPECT_THAT(beats.script.pinEvents,
                ElementsAre(IsPinEvent(0, 3, 4), IsPinEvent(44160 + 66150, 3, 8),
                            IsPinEvent(44160 + 11025, 3, 2)));
    ASSERT_EQ(beats.eventLabels.size(), 2u);
    EXPECT_EQ(beats.eventLabels[1].event.at, 44160 + 11025);
    EXPECT_EQ(beats.eventLabels[1].label, "Pulse Divide 2");

    // Started at the first sample and jumped back at beat 8 (88200) to beat 0: beat 6 was
    // reached before the jump; beat 8 only 8 beats after it, as the jump applies first.
    const tool::RenderPlan jumping =
        plan({"--start-at", "0", "--jump-at", "8b:0", "--stop-at", "8b", "--divide-at", "6b:2"});
    EXPECT_THAT(jumping.script.transport,
                testing::UnorderedElementsAre(IsChange(0, Change::Start, 0.0),
                                              IsChange(176400, Change::Jump, 0.0),
                                              IsChange(176400, Change::Stop, 0.0)));
    EXPECT_THAT(jumping.script.pinEvents,
                ElementsAre(IsPinEvent(0, 3, 4), IsPinEvent(132300, 3, 2)));

    // A stretch without time information that waits for a beat never reached lasts to the end.
    EXPECT_THAT(plan({"--start-at", "0", "--no-time-info", "2b:64b"}).script.transport,
                testing::UnorderedElementsAre(IsChange(0, Change::Start, 0.0),
                                              IsChange(44100, Change::AnswerNull, 0.0),
                                              IsChange(441000, Change::AnswerRecords, 0.0)));
}

TEST(RenderPlan, ABeatTheTransportNeverReachesIsRefused) {
    struct Case {
        std::vector<std::string> words;
        const char* message;
    };
    const Case cases[] = {
        {{"--seconds", "20", "--start-at", "0", "--tempo-at", "64b:90"},
         "--tempo-at: '64b:90': beat 64 is never reached: the render ends at beat 40"},
        {{"--stopped", "--divide-at", "1b:8"},
         "--divide-at: '1b:8': beat 1 is never reached: the transport never plays"},
        // The stop at beat 4 comes first: the transport stands there, a block past it.
        {{"--start-at", "0", "--stop-at", "4b", "--jump-at", "5b:0"},
         "--jump-at: '5b:0': beat 5 is never reached: the render ends at beat 4.00"},
        {{"--start-at", "0", "--no-time-info", "30b:40b"},
         "--no-time-info: '30b:40b': beat 30 is never reached: the render ends at beat 20"},
        {{"--start-at", "0", "--no-time-info", "4b:2b"}, "ends before it starts"},
        {{"--start-at", "0", "--set-at", "21b:Pulse Divide=8"}, "beat 21 is never reached"},
        {{"--start-at", "1e300b"}, "--start-at: '1e300b' is beyond beat 2^53"},
        {{"--start-at", "fourb"}, "is not a number"},
    };
    for (const Case& c : cases) {
        expectRefused(c.words, c.message);
    }
}

TEST(RenderPlan, APluginWithoutAnEnumerationInputTakesNoDivide) {
    const host::PluginDescription pinless = host::describePlugin(KX_PINLESS_MODULE_PATH);
    const tool::ParsedArguments divide({"--divide", "4"}, tool::renderOptions());
    EXPECT_THROW(tool::planRender(divide, pinless), tool::UsageError);
    const tool::RenderPlan plain =
        tool::planRender(tool::ParsedArguments({}, tool::renderOptions()), pinless);
    EXPECT_FALSE(plain.choicePin);
    EXPECT_TRUE(plain.script.pinEvents.empty());
}

}  // namespace
}  // namespace kx::test
