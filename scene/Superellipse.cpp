// Placeholder until the superellipse figure is written.
#include <cmath>

#include "plugin/PluginState.h"
#include "scene/Elements.h"

namespace glimmerdot {

double signedPower(double v, double p) { return v >= 0 ? std::pow(v, p) : -std::pow(-v, p); }
void superellipseStage(PluginState&, const FramePlan&) {}

}  // namespace glimmerdot
