// The GStreamer plug-in library libgstglimmerdot.so and its one element.
//
// The library carries the visualization plug-in itself, linked in as the
// render host links it, and drives it only through QueryModule and the
// descriptor's entry points. Its version is the project's; its licence
// is the one the binary as a whole goes out under (GLIMMERDOT_GST_LICENSE,
// chosen in host/CMakeLists.txt).
#include <gst/gst.h>

#include "GlimmerdotVersion.h"
#include "host/gstreamer/GlimmerdotElement.h"

#define PACKAGE "glimmerdot"

namespace {

gboolean registerElements(GstPlugin* plugin) {
    return gst_element_register(plugin, "glimmerdot", GST_RANK_NONE, GST_TYPE_GLIMMERDOT);
}

}  // namespace

GST_PLUGIN_DEFINE(GST_VERSION_MAJOR, GST_VERSION_MINOR, glimmerdot, "Glimmerdot music visualization",
                  registerElements, GLIMMERDOT_VERSION, GLIMMERDOT_GST_LICENSE, "Glimmerdot", "https://glimmerdot.dev")
