// Output kinds by name, and the temporary files that become the output
// only when the render is complete.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "host/media/AudioSource.h"
#include "host/render/OutputTarget.h"

namespace glimmerdot::host {
namespace {

std::set<std::string> entries(const std::string& directory) {
    std::set<std::string> names;
    if (DIR* d = opendir(directory.c_str())) {
        while (const dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..") {
                names.insert(name);
            }
        }
        closedir(d);
    }
    return names;
}

void touch(const std::string& path) {
    if (std::FILE* f = std::fopen(path.c_str(), "w")) {
        std::fputs("x", f);
        std::fclose(f);
    }
}

// A fresh directory for each test, removed with its files.
struct Scratch {
    std::string path;
    Scratch() {
        char pattern[] = "/tmp/glimmerdot-output-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~Scratch() { std::system(("rm -rf '" + path + "'").c_str()); }
};

TEST(OutputTarget, KindFollowsTheName) {
    struct Case {
        const char* target;
        OutputKind kind;
    };
    const Case cases[] = {
        {"video.mp4", OutputKind::Mp4},           {"VIDEO.MOV", OutputKind::Mov},
        {"a.b/video.mkv", OutputKind::Mkv},       {"clip.webm", OutputKind::Webm},
        {"frames/%05d.png", OutputKind::PngSequence}, {"%d.png", OutputKind::PngSequence},
        {"100%%/%03d.PNG", OutputKind::PngSequence},  {"-", OutputKind::Y4mStream},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(outputKindFor(c.target), c.kind) << c.target;
    }
    for (const char* bad : {"video.avi", "noextension", "dir.mp4/noext", "picture.png", "%s.png", "%d%d.png",
                            "dir%d/%d.png", "%05.png"}) {
        EXPECT_THROW(outputKindFor(bad), HostError) << bad;
    }
}

TEST(OutputTarget, PatternNames) {
    EXPECT_EQ(patternFileName("frames/%05d.png", 7), "frames/00007.png");
    EXPECT_EQ(patternFileName("%d.png", 123), "123.png");
    EXPECT_EQ(patternFileName("100%%_%03d.png", 5), "100%_005.png");
    EXPECT_EQ(patternFileName("%02d.png", 1234), "1234.png");
}

TEST(OutputTarget, FileAppearsOnlyOnCommit) {
    Scratch dir;
    const std::string target = dir.path + "/out.mp4";
    {
        OutputFiles files(target, OutputKind::Mp4, false, 10);
        ASSERT_EQ(files.muxerPath().rfind("file:" + dir.path + "/.out.mp4.", 0), 0u) << files.muxerPath();
        EXPECT_EQ(entries(dir.path).size(), 1u);
        EXPECT_NE(access(target.c_str(), F_OK), 0);
        touch(files.muxerPath().substr(5));
        files.commit(10);
    }
    EXPECT_EQ(entries(dir.path), std::set<std::string>{"out.mp4"});
    struct stat info {};
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    EXPECT_NE(info.st_mode & 0044, 0u) << "the finished file keeps the usual mode, not mkstemp's 0600";
}

TEST(OutputTarget, AnAbandonedRenderLeavesNothing) {
    Scratch dir;
    { OutputFiles files(dir.path + "/out.webm", OutputKind::Webm, false, 10); }
    EXPECT_TRUE(entries(dir.path).empty());
    {
        OutputFiles files(dir.path + "/%04d.png", OutputKind::PngSequence, false, 3);
        const std::string temporary = files.muxerPath().substr(5, files.muxerPath().rfind('/') - 5);
        for (int i = 1; i <= 3; ++i) {
            touch(temporary + "/" + patternFileName("%04d.png", i));
        }
    }
    EXPECT_TRUE(entries(dir.path).empty());
}

TEST(OutputTarget, ExistingOutputsNeedOverwrite) {
    Scratch dir;
    touch(dir.path + "/taken.mkv");
    touch(dir.path + "/0002.png");
    EXPECT_THROW(OutputFiles(dir.path + "/taken.mkv", OutputKind::Mkv, false, 1), HostError);
    EXPECT_THROW(OutputFiles(dir.path + "/%04d.png", OutputKind::PngSequence, false, 3), HostError);
    EXPECT_THROW(OutputFiles(dir.path + "/missing/out.mp4", OutputKind::Mp4, true, 1), HostError);
    EXPECT_EQ(entries(dir.path), (std::set<std::string>{"taken.mkv", "0002.png"}));
    {
        OutputFiles files(dir.path + "/%04d.png", OutputKind::PngSequence, true, 3);
        const std::string temporary = files.muxerPath().substr(5, files.muxerPath().rfind('/') - 5);
        for (int i = 1; i <= 3; ++i) {
            touch(temporary + "/" + patternFileName("%04d.png", i));
        }
        files.commit(3);
    }
    EXPECT_EQ(entries(dir.path), (std::set<std::string>{"taken.mkv", "0001.png", "0002.png", "0003.png"}));
}

}  // namespace
}  // namespace glimmerdot::host
