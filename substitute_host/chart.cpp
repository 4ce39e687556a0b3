/*
 * Draws a drive's tick records as an SVG chart and writes it to a file. Vehicle speed and the
 * RequiredSpeed setting share the left scale, and the plug-in's shake strength has the right one.
 * Each tick takes an equal band across the plot. Runs of ticks without a vehicle, or in a kind
 * that never shakes, are shaded behind the lines. The whole chart is built in a string stream
 * first and then written in one go; the result reports whether the file stream stayed good.
 */
#include "chart.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

#include "core/settings.h"
#include "core/vehicle_kinds.h"

using core::VehicleKindShakes;

namespace {

// Fixed canvas and margins, so the plot area is 740 by 330 pixels.
constexpr double width = 900, height = 470;
constexpr double left = 80, right = 80, top = 70, bottom = 70;
constexpr double plotWidth = width - left - right, plotHeight = height - top - bottom;
// Marks a tick with no vehicle or no settings; every isfinite check below skips it in scales,
// thresholds and lines.
constexpr double absent = std::numeric_limits<double>::quiet_NaN();

// A linear scale from [low, high] to the plot's height, with round tick values.
struct Scale {
    double low, high;

    double y(double value) const {
        // Low maps to the plot's bottom edge and high to its top: with low 0 and high 10, the
        // value 5 lands at 70 + 330 - 165 = 235.
        return top + plotHeight - (value - low) / (high - low) * plotHeight;
    }

    // Round values of 1, 2 or 5 times a power of ten, about five of them across the range.
    std::vector<double> ticks() const {
        // For a range of 0 to 33, rough is 6.6 and power is 1, so step climbs from 1 to 2 to 5 to
        // 10 and the ticks are 0, 10, 20, 30.
        const double rough = (high - low) / 5;
        const double power = std::pow(10.0, std::floor(std::log10(rough)));
        double step = power;
        for (const double factor : {2.0, 5.0, 10.0}) {
            if (step < rough) {
                step = power * factor;
            }
        }
        std::vector<double> values;
        // Starts at the first multiple of step at or above low; the tiny tolerance keeps a tick at
        // high itself despite rounding in the repeated additions.
        for (double value = std::ceil(low / step) * step; value <= high + step * 1e-9;
             value += step) {
            // Snaps a value that rounding left near zero to exactly 0, so the label reads 0.
            values.push_back(std::fabs(value) < step * 1e-9 ? 0.0 : value);
        }
        return values;
    }
};

// The span [low, high] of the finite values, widened to hold `also` and to be at least 1e-6.
Scale ScaleOf(const std::vector<double>& values, double also) {
    // The span always includes 0 and `also`, so each axis reaches zero.
    double low = std::min(0.0, also), high = std::max(0.0, also);
    for (const double value : values) {
        if (std::isfinite(value)) {
            low = std::min(low, value);
            high = std::max(high, value);
        }
    }
    // A flat or empty series gets a span of 1, which keeps y from dividing by zero and log10 in
    // ticks from getting zero.
    if (high - low < 1e-6) {
        high = low + 1.0;
    }
    // Adds 10% headroom above, and below only when the data goes negative: speeds of 0 to 30 give
    // the scale 0 to 33.
    const double room = (high - low) * 0.1;
    return {low < 0 ? low - room : low, high + room};
}

std::string Number(double value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

// Why a tick did not shake the camera, as the chart shades it.
enum class Span { Shakes, NoVehicle, NeverShakes };

// Missing vehicle wins over the vehicle's kind; only kinds that VehicleKindShakes accepts count as
// Shakes.
Span SpanOf(const TickRecord& tick) {
    if (!tick.vehicle) {
        return Span::NoVehicle;
    }
    return VehicleKindShakes(tick.vehicle->kind) ? Span::Shakes : Span::NeverShakes;
}

}  // namespace

bool WriteChart(const std::string& path, const std::vector<TickRecord>& ticks) {
    std::vector<double> speeds, thresholds, strengths;
    for (const TickRecord& tick : ticks) {
        // Speed and threshold are NaN when missing, but a missing strength counts as 0, so that
        // line runs through ticks without one.
        speeds.push_back(tick.vehicle ? tick.vehicle->speed : absent);
        thresholds.push_back(tick.settings ? tick.settings->of(core::RequiredSpeed) : absent);
        strengths.push_back(tick.strength ? *tick.strength : 0.0);
    }
    // Speeds and thresholds share one scale, so a threshold line sits at the height of the speed
    // it names.
    std::vector<double> speedsAndThresholds = speeds;
    speedsAndThresholds.insert(speedsAndThresholds.end(), thresholds.begin(), thresholds.end());
    const Scale speed = ScaleOf(speedsAndThresholds, 0.0);
    const Scale strength = ScaleOf(strengths, 0.0);
    // At least 1, so band has no division by zero for an empty record; with 10 ticks each band is
    // 74 wide and x(0) is 117, the middle of the first.
    const std::size_t count = std::max<std::size_t>(ticks.size(), 1);
    const double band = plotWidth / count;
    const auto x = [&](std::size_t index) { return left + (index + 0.5) * band; };

    std::ostringstream svg;
    svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
        << "\" font-family=\"sans-serif\" font-size=\"13\">\n"
        << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
        << "<text x=\"" << width / 2 << "\" y=\"24\" text-anchor=\"middle\" font-size=\"16\">"
        << "Camera shake asked by the plug-in at each tick of the drive</text>\n";

    // Shaded spans: ticks without a vehicle, and ticks in a vehicle of a kind that never shakes.
    for (std::size_t i = 0; i < ticks.size();) {
        // Groups consecutive ticks of one kind, so each run gets a single shaded rectangle.
        const Span kind = SpanOf(ticks[i]);
        std::size_t end = i + 1;
        while (end < ticks.size() && SpanOf(ticks[end]) == kind) {
            ++end;
        }
        if (kind != Span::Shakes) {
            svg << "<rect class=\"" << (kind == Span::NoVehicle ? "no-vehicle" : "never-shakes")
                << "\" x=\"" << left + i * band << "\" y=\"" << top << "\" width=\""
                << (end - i) * band << "\" height=\"" << plotHeight << "\" fill=\""
                << (kind == Span::NoVehicle ? "#dddddd" : "#f3e2b3") << "\"/>\n";
        }
        i = end;
    }

    // Axes, with their scales: speed on the left, shake strength on the right, ticks below.
    svg << "<g stroke=\"black\">\n"
        << "<line x1=\"" << left << "\" y1=\"" << top + plotHeight << "\" x2=\"" << left + plotWidth
        << "\" y2=\"" << top + plotHeight << "\"/>\n"
        << "<line x1=\"" << left << "\" y1=\"" << top << "\" x2=\"" << left << "\" y2=\""
        << top + plotHeight << "\"/>\n"
        << "<line x1=\"" << left + plotWidth << "\" y1=\"" << top << "\" x2=\"" << left + plotWidth
        << "\" y2=\"" << top + plotHeight << "\"/>\n"
        << "</g>\n";
    for (const double value : speed.ticks()) {
        svg << "<text x=\"" << left - 8 << "\" y=\"" << speed.y(value) + 4
            << "\" text-anchor=\"end\" fill=\"steelblue\">" << Number(value) << "</text>\n";
    }
    for (const double value : strength.ticks()) {
        svg << "<text x=\"" << left + plotWidth + 8 << "\" y=\"" << strength.y(value) + 4
            << "\" fill=\"firebrick\">" << Number(value) << "</text>\n";
    }
    // Labels about 20 ticks at most: 100 ticks give every = 5, labelled 1, 6, 11 and so on.
    const std::size_t every = std::max<std::size_t>(1, (count + 19) / 20);
    for (std::size_t i = 0; i < ticks.size(); i += every) {
        svg << "<text x=\"" << x(i) << "\" y=\"" << top + plotHeight + 18
            << "\" text-anchor=\"middle\">" << i + 1 << "</text>\n";
    }
    svg << "<text x=\"" << left + plotWidth / 2 << "\" y=\"" << height - 30
        << "\" text-anchor=\"middle\">tick</text>\n"
        << "<text transform=\"translate(22 " << top + plotHeight / 2
        << ") rotate(-90)\" text-anchor=\"middle\" fill=\"steelblue\">vehicle speed</text>\n"
        << "<text transform=\"translate(" << width - 18 << " " << top + plotHeight / 2
        << ") rotate(90)\" text-anchor=\"middle\" fill=\"firebrick\">shake strength</text>\n";

    // Each run of ticks with one finite threshold gets its own dashed segment and label.
    for (std::size_t i = 0; i < ticks.size();) {
        std::size_t end = i + 1;
        // NaN never equals NaN, so each tick without settings is a run of its own, and isfinite
        // below skips it.
        while (end < ticks.size() && thresholds[end] == thresholds[i]) {
            ++end;
        }
        if (std::isfinite(thresholds[i])) {
            const double y = speed.y(thresholds[i]);
            // A segment that starts in the right half is labelled from its end, leftwards, so
            // that the label stays inside the plot.
            const bool fromEnd = i * band > plotWidth / 2;
            const std::string label =
                fromEnd ? "x=\"" + Number(left + end * band - 6) + "\" text-anchor=\"end\""
                        : "x=\"" + Number(left + i * band + 6) + "\"";
            svg << "<line class=\"threshold\" x1=\"" << left + i * band << "\" y1=\"" << y
                << "\" x2=\"" << left + end * band << "\" y2=\"" << y
                << "\" stroke=\"steelblue\" stroke-dasharray=\"6 4\"/>\n"
                << "<text " << label << " y=\"" << y - 5 << "\" fill=\"steelblue\">RequiredSpeed "
                << Number(thresholds[i]) << ": shakes only above</text>\n";
        }
        i = end;
    }

    // A line through each run of finite values; a run of one tick is a dot.
    const auto lines = [&](const std::vector<double>& values, const Scale& scale, const char* name,
                           const char* colour) {
        for (std::size_t i = 0; i < values.size();) {
            // A non-finite value ends a run, so a gap in the speeds is left open rather than
            // bridged.
            if (!std::isfinite(values[i])) {
                ++i;
                continue;
            }
            std::size_t end = i + 1;
            while (end < values.size() && std::isfinite(values[end])) {
                ++end;
            }
            if (end - i == 1) {
                svg << "<circle class=\"" << name << "\" cx=\"" << x(i) << "\" cy=\""
                    << scale.y(values[i]) << "\" r=\"2.5\" fill=\"" << colour << "\"/>\n";
            } else {
                svg << "<polyline class=\"" << name << "\" fill=\"none\" stroke=\"" << colour
                    << "\" stroke-width=\"2\" points=\"";
                for (std::size_t at = i; at < end; ++at) {
                    svg << x(at) << ',' << scale.y(values[at]) << ' ';
                }
                svg << "\"/>\n";
            }
            i = end;
        }
    };
    lines(speeds, speed, "speed", "steelblue");
    // Only a strength that is itself NaN or infinite is replaced here, by 0, so the strength line
    // stays unbroken.
    std::vector<double> drawnStrengths;
    for (const double value : strengths) {
        drawnStrengths.push_back(std::isfinite(value) ? value : 0.0);
    }
    lines(drawnStrengths, strength, "strength", "firebrick");

    // The legend, above the plot.
    const double legendY = top - 22;
    svg << "<line x1=\"" << left << "\" y1=\"" << legendY << "\" x2=\"" << left + 24 << "\" y2=\""
        << legendY << "\" stroke=\"steelblue\" stroke-width=\"2\"/>\n"
        << "<text x=\"" << left + 30 << "\" y=\"" << legendY + 4 << "\">speed (left scale)</text>\n"
        << "<line x1=\"" << left + 170 << "\" y1=\"" << legendY << "\" x2=\"" << left + 194
        << "\" y2=\"" << legendY << "\" stroke=\"firebrick\" stroke-width=\"2\"/>\n"
        << "<text x=\"" << left + 200 << "\" y=\"" << legendY + 4
        << "\">shake strength (right scale)</text>\n"
        << "<rect x=\"" << left + 400 << "\" y=\"" << legendY - 7
        << "\" width=\"14\" height=\"14\" fill=\"#f3e2b3\"/>\n"
        << "<text x=\"" << left + 420 << "\" y=\"" << legendY + 4
        << "\">a kind that never shakes</text>\n"
        << "<rect x=\"" << left + 590 << "\" y=\"" << legendY - 7
        << "\" width=\"14\" height=\"14\" fill=\"#dddddd\"/>\n"
        << "<text x=\"" << left + 610 << "\" y=\"" << legendY + 4 << "\">no vehicle</text>\n"
        << "</svg>\n";

    // False when the file cannot be opened or the write fails.
    std::ofstream file(path);
    file << svg.str();
    return static_cast<bool>(file);
}
