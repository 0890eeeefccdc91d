// Glimmerdot as an OBS Studio 29 plug-in module: glimmerdot.so with its
// data folder (data/locale/en-US.ini). It registers one source,
// "Glimmerdot" (glimmerdot_source); see Source.h.
#include <obs-module.h>

#include <new>

#include "GlimmerdotVersion.h"
#include "host/obs/Source.h"

OBS_DECLARE_MODULE()
OBS_MODULE_USE_DEFAULT_LOCALE("glimmerdot", "en-US")

MODULE_EXPORT const char* obs_module_name(void) { return "Glimmerdot"; }

MODULE_EXPORT const char* obs_module_description(void) {
    return "Glimmerdot music visualization: a source drawn from the audio of another source";
}

namespace glimmerdot::obs {

namespace {

GlimmerdotSource* of(void* data) { return static_cast<GlimmerdotSource*>(data); }

// When memory runs out, OBS gets a null pointer here instead of a std::bad_alloc thrown through
// its C code.
void* create(obs_data_t* settings, obs_source_t* source) {
    return new (std::nothrow) GlimmerdotSource(source, settings);
}

}  // namespace

// The lambdas capture nothing, so they convert to the plain function pointers OBS's C struct
// needs. Each gets back as data the pointer that create returned, and destroy deletes it.
// Callbacks not set here stay null from the value initialisation.
obs_source_info sourceInfo() {
    obs_source_info info{};
    info.id = "glimmerdot_source";
    info.type = OBS_SOURCE_TYPE_INPUT;
    // Without OBS_SOURCE_AUDIO, addAudioSource leaves sources of this type out of the list of
    // those to follow. The custom draw flag is needed because render() runs its own loop over the
    // default effect.
    info.output_flags = OBS_SOURCE_VIDEO | OBS_SOURCE_CUSTOM_DRAW | OBS_SOURCE_INTERACTION;
    info.icon_type = OBS_ICON_TYPE_AUDIO_OUTPUT;
    info.get_name = [](void*) { return obs_module_text("Glimmerdot"); };
    info.create = create;
    info.destroy = [](void* data) { delete of(data); };
    info.get_width = [](void* data) { return of(data)->width(); };
    info.get_height = [](void* data) { return of(data)->height(); };
    info.get_defaults = setDefaults;
    info.get_properties = makeProperties;
    info.update = [](void* data, obs_data_t* settings) { of(data)->update(settings); };
    info.video_tick = [](void* data, float) { of(data)->tick(); };
    info.video_render = [](void* data, gs_effect_t*) { of(data)->render(); };
    info.mouse_click = [](void* data, const obs_mouse_event* event, int32_t type, bool mouseUp, uint32_t) {
        // A click counts once, on the press of the left button; its release and the other buttons
        // do nothing.
        if (type == MOUSE_LEFT && !mouseUp) {
            of(data)->press(event->x, event->y);
        }
    };
    return info;
}

}  // namespace glimmerdot::obs

bool obs_module_load(void) {
    static const obs_source_info info = glimmerdot::obs::sourceInfo();
    obs_register_source(&info);
    blog(LOG_INFO, "Glimmerdot %s loaded", GLIMMERDOT_VERSION);
    return true;
}
