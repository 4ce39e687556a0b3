#include "substitute_host/chart.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/scratch_folder.h"

namespace {

class ChartTest : public ScratchFolderTest {
protected:
    static std::string Draw(const std::vector<TickRecord>& ticks, float threshold) {
        EXPECT_TRUE(WriteChart("chart.svg", ticks, threshold));
        std::ifstream file("chart.svg");
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }
};

TickRecord Tick(std::int32_t kind, float speed, std::optional<float> strength = std::nullopt) {
    return {Vehicle{kind, speed}, strength};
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
        text << kind << " " << 80 + first * band << "+" << count * band;
        return text.str();
    };
    EXPECT_EQ(found, (std::vector<std::string>{at("no-vehicle", 0, 2), at("never-shakes", 2, 3),
                                               at("no-vehicle", 8, 1)}));
}

TEST_F(ChartTest, ReadsOnItsOwnWithAxesScalesTickNumbersAndTheThreshold) {
    std::vector<TickRecord> ticks;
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
    for (int tick = 1; tick <= 12; ++tick) {
        EXPECT_NE(svg.find("text-anchor=\"middle\">" + std::to_string(tick) + "<"),
                  std::string::npos)
            << tick;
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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string svg = Draw(c.ticks, c.threshold);
        EXPECT_EQ(svg.find("nan"), std::string::npos);
        EXPECT_EQ(svg.find("inf"), std::string::npos);
        EXPECT_NE(svg.find("</svg>"), std::string::npos);
    }
}

}  // namespace
