// The track's details from a stream: tags first, the file name of the
// source's URI without a title, the duration from upstream before the
// tag's, all as the ASCII display string the plug-in can draw.
#include <gtest/gtest.h>

#include "host/gstreamer/StreamTrack.h"
#include "tests/host/gstreamer/GstTestSupport.h"

namespace glimmerdot::gstreamer {
namespace {

// An upstream pad answering the URI and duration queries, linked to the
// sink pad the element would ask through.
struct Upstream {
    const char* uri = nullptr;
    gint64 durationNs = -1;
    int durationQueries = 0;
    GstPad* src = gst_pad_new("src", GST_PAD_SRC);
    GstPad* sink = gst_pad_new("sink", GST_PAD_SINK);

    Upstream() {
        gst_pad_set_query_function(src, answer);
        gst_pad_set_element_private(src, this);
        EXPECT_EQ(gst_pad_link(src, sink), GST_PAD_LINK_OK);
    }
    ~Upstream() {
        gst_pad_unlink(src, sink);
        gst_object_unref(src);
        gst_object_unref(sink);
    }

    static gboolean answer(GstPad* pad, GstObject*, GstQuery* query) {
        auto* self = static_cast<Upstream*>(gst_pad_get_element_private(pad));
        if (GST_QUERY_TYPE(query) == GST_QUERY_URI && self->uri != nullptr) {
            gst_query_set_uri(query, self->uri);
            return TRUE;
        }
        if (GST_QUERY_TYPE(query) == GST_QUERY_DURATION) {
            ++self->durationQueries;
            if (self->durationNs >= 0) {
                gst_query_set_duration(query, GST_FORMAT_TIME, self->durationNs);
                return TRUE;
            }
        }
        return FALSE;
    }
};

TEST(StreamTrack, DetailsFromTagsUriAndDuration) {
    struct Case {
        const char* artist;  // tags; nullptr: none
        const char* title;
        const char* uri;
        gint64 queryNs;
        guint64 tagNs;  // 0: no duration tag
        const char* display;
        int32_t lengthMs;
    };
    const Case cases[] = {
        {"Beyoncé", "Halo", "file:///music/x.flac", 245300 * GST_MSECOND, 0, "Beyonce / Halo", 245300},
        {nullptr, "Демо", nullptr, -1, 0, "Demo", 0},
        {"Artist", nullptr, "file:///music/Some%20Song.flac", -1, 1500 * GST_MSECOND, "Artist / Some Song", 1500},
        {nullptr, nullptr, "http://example.org/radio/stream.ogg?x=1", 2000 * GST_MSECOND, 9000 * GST_MSECOND,
         "stream", 2000},
        {nullptr, nullptr, nullptr, -1, 0, "", 0},
    };
    for (const Case& c : cases) {
        Upstream upstream;
        upstream.uri = c.uri;
        upstream.durationNs = c.queryNs;
        StreamTrack track;
        GstTagList* tags = gst_tag_list_new_empty();
        if (c.artist != nullptr) {
            gst_tag_list_add(tags, GST_TAG_MERGE_REPLACE, GST_TAG_ARTIST, c.artist, nullptr);
        }
        if (c.title != nullptr) {
            gst_tag_list_add(tags, GST_TAG_MERGE_REPLACE, GST_TAG_TITLE, c.title, nullptr);
        }
        if (c.tagNs != 0) {
            gst_tag_list_add(tags, GST_TAG_MERGE_REPLACE, GST_TAG_DURATION, c.tagNs, nullptr);
        }
        track.readTags(tags);
        gst_tag_list_unref(tags);
        track.askUpstream(upstream.sink);
        host::TrackDetails details;
        ASSERT_TRUE(track.takeDetails(details));
        EXPECT_EQ(details.displayString, c.display);
        EXPECT_EQ(details.lengthMs, c.lengthMs) << c.display;
    }
}

TEST(StreamTrack, ChangesOnlyWhenSomethingNewComes) {
    Upstream upstream;
    StreamTrack track;
    host::TrackDetails details;
    track.askUpstream(upstream.sink);
    ASSERT_TRUE(track.takeDetails(details));  // the first details, empty
    EXPECT_FALSE(track.takeDetails(details));

    // An unknown duration is asked for again every 30 frames, not every frame.
    for (int n = 0; n < StreamTrack::durationRetryFrames; ++n) {
        track.askUpstream(upstream.sink);
    }
    EXPECT_EQ(upstream.durationQueries, 1);
    EXPECT_FALSE(track.takeDetails(details));
    upstream.durationNs = 3 * GST_SECOND;
    track.askUpstream(upstream.sink);
    EXPECT_EQ(upstream.durationQueries, 2);
    ASSERT_TRUE(track.takeDetails(details));
    EXPECT_EQ(details.lengthMs, 3000);

    GstTagList* tags = gst_tag_list_new(GST_TAG_TITLE, "Later", nullptr);
    track.readTags(tags);
    gst_tag_list_unref(tags);
    ASSERT_TRUE(track.takeDetails(details));
    EXPECT_EQ(details.displayString, "Later");
}

}  // namespace
}  // namespace glimmerdot::gstreamer
