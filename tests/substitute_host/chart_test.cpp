/*
 * Checks WriteChart by drawing tick records to an SVG file, reading the text back and picking out
 * its shaded spans, speed line pieces, threshold segments and labels with regular expressions.
 * Each test builds ticks with Tick, optionally sets the threshold in force through the second
 * Draw, and compares the numbers found against positions worked out from the plot's fixed width. A
 * default TickRecord stands for a tick without a vehicle.
 */
#include "substitute_host/chart.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/scratch_folder.h"

namespace {

class ChartTest : public ScratchFolderTest {
protected:
    // Writes to a relative path and reads the whole file back; a failed write is reported, yet the
    // read still goes ahead and yields whatever the file holds, or an empty string.
    static std::string Draw(const std::vector<TickRecord>& ticks) {
        EXPECT_TRUE(WriteChart("chart.svg", ticks));
        std::ifstream file("chart.svg");
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }
    // The ticks with one RequiredSpeed in force throughout.
    static std::string Draw(std::vector<TickRecord> ticks, float threshold) {
        // The ticks are taken by value, so the caller's records keep their own settings; every
        // tick gets the same settings, with the first value fixed at 0.05.
        for (TickRecord& tick : ticks) {
            tick.settings = SettingsInForce{0.05f, threshold};
        }
        return Draw(ticks);
    }
};

// The third member is left empty, so a tick made here has no settings until a test gives it some.
TickRecord Tick(std::int32_t kind, float speed, std::optional<float> strength = std::nullopt) {
    return {Vehicle{kind, speed}, strength, std::nullopt};
}

TEST_F(ChartTest, ShadesEachRunOfTicksThatCannotShakeByItsReason) {
    // Two ticks without a vehicle, three in a kind 5 (never shakes), one below the threshold,
    // two shaking, one without a vehicle again.
    const std::vector<TickRecord> ticks = {{},
                                           {},
                                           Tick(5, 1.8f),
                                           Tick(5, 1.8f),
                                           Tick(5, 1.8f),
                                           Tick(0, 0.2f),
                                           Tick(0, 1.5f, 0.075f),
                                           Tick(0, 1.5f, 0.075f),
                                           {}};
    const std::string svg = Draw(ticks, 0.5f);
    // Captures the class, x and width of each shaded rectangle, turned into strings such as
    // "no-vehicle 80+164.444" to compare against the at helper below.
    static const std::regex span(
        R"re(<rect class="([a-z-]+)" x="([0-9.]+)" y="[0-9.]+" width="([0-9.]+)")re");
    std::vector<std::string> found;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), span); it != std::sregex_iterator();
         ++it) {
        found.push_back((*it)[1].str() + " " + (*it)[2].str() + "+" + (*it)[3].str());
    }
    // The plot is 740 wide from x = 80: 9 ticks of 82.2 each.
    const double band = 740.0 / 9;
    auto at = [&](const char* kind, int first, int count) {
        std::ostringstream text;
        // The stream's default six significant digits are used, so these strings match only if the
        // chart writes its coordinates with the same precision.
        text << kind << " " << 80 + first * band << "+" << count * band;
        return text.str();
    };
    // A run of neighbouring ticks with one reason is a single rectangle of count bands: the
    // never-shakes run starts at 80 + 2 × 82.222 = 244.444 and is 246.667 wide. The tick below the
    // threshold and the two shaking ticks get no rectangle.
    EXPECT_EQ(found, (std::vector<std::string>{at("no-vehicle", 0, 2), at("never-shakes", 2, 3),
                                               at("no-vehicle", 8, 1)}));
}

TEST_F(ChartTest, ReadsOnItsOwnWithAxesScalesTickNumbersAndTheThreshold) {
    std::vector<TickRecord> ticks;
    // Speeds run 0 to 1.65 in steps of 0.15; ticks 5 to 11 also shake, with strengths from 0.0375
    // to 0.0825.
    for (int i = 0; i < 12; ++i) {
        ticks.push_back(
            Tick(0, i * 0.15f, i > 4 ? std::optional<float>(i * 0.0075f) : std::nullopt));
    }
    const std::string svg = Draw(ticks, 0.6f);
    for (const std::string text :
         {">tick<", ">vehicle speed<", ">shake strength<", ">RequiredSpeed 0.6: shakes only above<",
          ">a kind that never shakes<", ">no vehicle<"}) {
        EXPECT_NE(svg.find(text), std::string::npos) << text;
    }
    // Speeds reach 1.65: a left scale of round values to 1.5; strengths reach 0.0825.
    for (const std::string label : {">0<", ">0.5<", ">1<", ">1.5<", ">0.02<", ">0.08<"}) {
        EXPECT_NE(svg.find(label), std::string::npos) << label;
    }
    // Tick labels are numbered from 1, not 0, each centred under its band.
    for (int tick = 1; tick <= 12; ++tick) {
        EXPECT_NE(svg.find("text-anchor=\"middle\">" + std::to_string(tick) + "<"),
                  std::string::npos)
            << tick;
    }
}

// A scenario can get out of its vehicle and change the settings mid-run: the speed line stops
// where there is no vehicle (not a drop to 0), and each run of ticks shows its own threshold.
TEST_F(ChartTest, SpeedBreaksWithoutAVehicleAndEachTickHasItsOwnThreshold) {
    // With no threshold given, the tick keeps the empty settings that Tick left it.
    const auto with = [](TickRecord tick, std::optional<float> threshold) {
        if (threshold) {
            tick.settings = SettingsInForce{0.05f, *threshold};
        }
        return tick;
    };
    const std::vector<TickRecord> ticks = {with(Tick(0, 1.0f, 0.05f), 0.5f),
                                           with(Tick(0, 1.2f, 0.06f), 0.5f),
                                           with({}, 0.5f),
                                           with(Tick(0, 1.4f), 1.5f),
                                           with(Tick(0, 1.6f, 0.08f), 1.5f),
                                           with(Tick(0, 1.8f), {}),
                                           with({}, {}),
                                           with(Tick(0, 0.4f), 1.5f)};
    // The one-argument Draw keeps each tick's own settings rather than imposing one threshold.
    const std::string svg = Draw(ticks);
    const double band = 740.0 / 8;
    const auto x = [&](double at) {
        std::ostringstream text;
        text << 80 + at * band;
        return text.str();
    };

    // The x of each point of each piece of the speed line.
    static const std::regex piece(
        R"re(<(polyline|circle) class="speed"[^>]*?(points|cx)="([^"]+)")re");
    std::vector<std::vector<std::string>> pieces;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), piece);
         it != std::sregex_iterator(); ++it) {
        // A polyline's points read "x,y x,y …" and a circle's cx holds a bare x; with no comma,
        // find gives npos and substr keeps the whole value.
        std::istringstream points((*it)[3].str());
        std::vector<std::string> xs;
        for (std::string point; points >> point;) {
            xs.push_back(point.substr(0, point.find(',')));
        }
        pieces.push_back(xs);
    }
    // Points sit at band centres. Ticks 0 and 1 form one piece; tick 2 has no vehicle and breaks
    // the line; ticks 3 to 5 form the next piece, tick 5 included though it has no settings; tick
    // 7 stands alone and is found as a circle.
    EXPECT_EQ(pieces, (std::vector<std::vector<std::string>>{
                          {x(0.5), x(1.5)}, {x(3.5), x(4.5), x(5.5)}, {x(7.5)}}));

    static const std::regex segment(
        R"re(<line class="threshold" x1="([0-9.]+)" y1="[0-9.]+" x2="([0-9.]+)")re");
    std::vector<std::string> segments;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), segment);
         it != std::sregex_iterator(); ++it) {
        segments.push_back((*it)[1].str() + "-" + (*it)[2].str());
    }
    // Segments run from band edge to band edge: ticks 0 to 2 at 0.5, the no-vehicle tick included;
    // ticks 3 and 4 at 1.5; ticks 5 and 6 have no settings, so tick 7 starts a new segment at 1.5.
    EXPECT_EQ(segments,
              (std::vector<std::string>{x(0) + "-" + x(3), x(3) + "-" + x(5), x(7) + "-" + x(8)}));
    for (const std::string label : {">RequiredSpeed 0.5: ", ">RequiredSpeed 1.5: "}) {
        EXPECT_NE(svg.find(label), std::string::npos) << label;
    }
}

TEST_F(ChartTest, ValuesThatAreNotFiniteLeaveNoBrokenNumbers) {
    const float infinity = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        std::string name;
        std::vector<TickRecord> ticks;
        float threshold;
    };
    const Case cases[] = {
        {"no ticks", {}, 0.5f},
        {"infinite strength", {Tick(0, 1.0f, infinity), Tick(0, 1.0f, -infinity)}, 0.5f},
        {"NaN speed and strength", {Tick(0, nan, nan)}, 0.5f},
        {"infinite threshold", {Tick(0, 1.0f)}, infinity},
        {"NaN threshold", {Tick(0, 1.0f)}, nan},
        {"all zero", {Tick(0, 0.0f), Tick(0, 0.0f)}, 0.0f},
        {"negative threshold and strength", {Tick(0, 0.0f, -0.5f)}, -1.0f},
    };
    // Every case, the one with no ticks included, must still give a complete document that ends
    // with its closing tag.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string svg = Draw(c.ticks, c.threshold);
        EXPECT_EQ(svg.find("nan"), std::string::npos);
        EXPECT_EQ(svg.find("inf"), std::string::npos);
        EXPECT_NE(svg.find("</svg>"), std::string::npos);
    }
}

}  // namespace
