#include "chart.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

namespace {

constexpr double width = 800, height = 400, margin = 50;

std::string Polyline(const std::vector<double>& values, double top, const std::string& colour) {
    std::ostringstream points;
    const double step = values.size() > 1 ? (width - 2 * margin) / (values.size() - 1) : 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double y = height - margin - values[i] / top * (height - 2 * margin);
        points << margin + i * step << ',' << y << ' ';
    }
    return "<polyline fill=\"none\" stroke=\"" + colour + "\" stroke-width=\"2\" points=\"" +
           points.str() + "\"/>\n";
}

}  // namespace

bool WriteChart(const std::string& path, const std::vector<TickRecord>& ticks, float threshold) {
    std::vector<double> speeds, strengths;
    for (const TickRecord& tick : ticks) {
        speeds.push_back(tick.vehicle ? tick.vehicle->speed : 0.0);
        strengths.push_back(tick.strength ? *tick.strength : 0.0);
    }
    double top = std::max(1.0, static_cast<double>(threshold));
    for (const double value : speeds) {
        top = std::max(top, std::isfinite(value) ? value : 0.0);
    }
    const double speedTop = top * 1.1;
    double strengthTop = 1e-9;
    for (const double value : strengths) {
        strengthTop = std::max(strengthTop, std::isfinite(value) ? std::fabs(value) : 0.0);
    }
    for (double& value : strengths) {
        value = value / strengthTop * speedTop * 0.9;
    }

    std::ofstream svg(path);
    const double thresholdY = height - margin - threshold / speedTop * (height - 2 * margin);
    svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
        << "\" font-family=\"sans-serif\" font-size=\"13\">\n"
        << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
        << "<line x1=\"" << margin << "\" y1=\"" << height - margin << "\" x2=\"" << width - margin
        << "\" y2=\"" << height - margin << "\" stroke=\"black\"/>\n"
        << "<line x1=\"" << margin << "\" y1=\"" << margin << "\" x2=\"" << margin << "\" y2=\""
        << height - margin << "\" stroke=\"black\"/>\n"
        << "<line x1=\"" << margin << "\" y1=\"" << thresholdY << "\" x2=\"" << width - margin
        << "\" y2=\"" << thresholdY << "\" stroke=\"grey\" stroke-dasharray=\"6 4\"/>\n"
        << "<text x=\"" << width - margin << "\" y=\"" << thresholdY - 5
        << "\" text-anchor=\"end\" fill=\"grey\">RequiredSpeed " << threshold << "</text>\n"
        << Polyline(speeds, speedTop, "steelblue") << Polyline(strengths, speedTop, "firebrick")
        << "<text x=\"" << margin << "\" y=\"30\" fill=\"steelblue\">speed</text>\n"
        << "<text x=\"" << margin + 70 << "\" y=\"30\" fill=\"firebrick\">shake strength "
        << "(scaled: highest " << strengthTop << ")</text>\n"
        << "<text x=\"" << width / 2 << "\" y=\"" << height - 15
        << "\" text-anchor=\"middle\">tick</text>\n"
        << "</svg>\n";
    return static_cast<bool>(svg);
}
