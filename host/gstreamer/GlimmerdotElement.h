// The GStreamer element "glimmerdot": audio in, the plug-in's pictures
// out as video/x-raw, format=BGRx (the 0x00RRGGBB word in memory).
#pragma once

#include <gst/pbutils/gstaudiovisualizer.h>

G_BEGIN_DECLS

#define GST_TYPE_GLIMMERDOT (gst_glimmerdot_get_type())
G_DECLARE_FINAL_TYPE(GstGlimmerdot, gst_glimmerdot, GST, GLIMMERDOT, GstAudioVisualizer)

G_END_DECLS
