// The batch: plan every output, then run the renders as child processes.
//
// A child is this program (/proc/self/exe) with "render INPUT -o OUTPUT",
// the options the user gave and --threads: its share of the cores, so
// that the renders running at once do not each start a thread per core.
// Its standard error is a pseudo-terminal of ours, so that it draws its
// progress bar ("\r 42% [###...") ten times a second as on a terminal
// (with a plain pipe, where none can be had, it prints a line every few
// seconds instead). Its end comes as "glimmerdot: wrote ..." and a
// failure as its one error line, which is passed on as it stands; its
// warnings (a damaged input) are passed on as they come. Each child is in
// a process group of its own, so that Ctrl-C from the terminal reaches
// only us, and we pass it on to each child once (a second signal makes a
// render stop at once). A child is tied to us: it gets SIGTERM when we
// end, however we end (the kernel's parent-death signal), and it stops
// and continues when we do (Ctrl-Z, fg).
#include "host/render/Batch.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <thread>

#include "host/media/Decoder.h"
#include "host/media/Interrupt.h"
#include "host/render/BatchNames.h"
#include "host/render/Progress.h"
#include "host/render/VideoEncoder.h"

extern char** environ;

namespace glimmerdot::host {

namespace {

using Clock = std::chrono::steady_clock;

// A render at 1080p spends about a tenth of its processor time in its own
// thread (the plug-in, the colour conversion) and the rest in x264, whose
// threads keep three to four cores busy: one render per four cores fills
// the machine without many renders fighting over it.
constexpr unsigned coresPerRender = 4;

constexpr double terminalInterval = 0.2;  // seconds between redraws of the status line
constexpr double logInterval = 5.0;       // seconds between progress lines in a log

enum class ItemState { Waiting, Running, Done, Skipped, Failed, Stopped };

struct BatchItem {
    std::string input;
    std::string output;
    ItemState state = ItemState::Waiting;
    std::string message;  // the line to show when it ends
    pid_t pid = -1;
    int errorPipe = -1;
    std::string partialLine;
    std::vector<std::string> warnings;  // not shown yet
    bool warned = false;                // rendered with a warning
    int64_t framesDone = 0;
    int64_t framesTotal = 0;
};

std::string stem(const std::string& path) { return std::filesystem::path(path).stem().string(); }
std::string extensionOf(const std::string& path) {
    const std::string extension = std::filesystem::path(path).extension().string();
    return extension.empty() ? extension : extension.substr(1);
}

// The renders under way, for the signal handlers that stop and continue
// them with us; 0 marks a free slot.
std::array<std::atomic<pid_t>, 256> runningChildren{};
static_assert(std::atomic<pid_t>::is_always_lock_free, "the children are read from a signal handler");

void remember(pid_t pid) {
    for (std::atomic<pid_t>& slot : runningChildren) {
        pid_t free = 0;
        if (slot.compare_exchange_strong(free, pid)) {
            return;
        }
    }
}

void forget(pid_t pid) {
    for (std::atomic<pid_t>& slot : runningChildren) {
        pid_t held = pid;
        if (slot.compare_exchange_strong(held, 0)) {
            return;
        }
    }
}

void signalChildren(int signal) {
    for (const std::atomic<pid_t>& slot : runningChildren) {
        if (const pid_t pid = slot.load(); pid > 0) {
            ::kill(pid, signal);
        }
    }
}

void onContinue(int) {
    const int saved = errno;
    signalChildren(SIGCONT);
    errno = saved;
}

// Ctrl-Z: the renders stop first, then we stop as the default action
// would; on SIGCONT they continue (onContinue) and this handler is set
// again. In an orphaned process group, where no shell could continue us,
// the system discards the stop: the renders go on again at once.
void onStop(int) {
    const int saved = errno;
    signalChildren(SIGSTOP);
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTSTP, &action, nullptr);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    ::raise(SIGTSTP);
    ::sigprocmask(SIG_UNBLOCK, &stop, nullptr);  // stops here until SIGCONT
    ::sigprocmask(SIG_BLOCK, &stop, nullptr);    // as it was in the handler
    signalChildren(SIGCONT);
    action.sa_handler = onStop;
    action.sa_flags = SA_RESTART;  // as installStopHandlers set it
    ::sigaction(SIGTSTP, &action, nullptr);
    errno = saved;
}

void installStopHandlers() {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    action.sa_handler = onContinue;
    ::sigaction(SIGCONT, &action, nullptr);
    struct sigaction previous {};
    ::sigaction(SIGTSTP, nullptr, &previous);
    if (previous.sa_handler != SIG_IGN) {
        action.sa_handler = onStop;
        ::sigaction(SIGTSTP, &action, nullptr);
    }
}

// While one lives, the stop and continue handlers wait: a child reaped
// and forgotten is never signalled under a number the system may give
// to another process.
class StopSignalsHeld {
public:
    StopSignalsHeld() {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGTSTP);
        sigaddset(&set, SIGCONT);
        ::sigprocmask(SIG_BLOCK, &set, &previous_);
    }
    ~StopSignalsHeld() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }
    StopSignalsHeld(const StopSignalsHeld&) = delete;
    StopSignalsHeld& operator=(const StopSignalsHeld&) = delete;

private:
    sigset_t previous_;
};

// Every input's output, or its failure when it cannot be read; throws
// HostError when two inputs would be given the same output.
std::vector<BatchItem> plan(const BatchOptions& batch, const std::string& output) {
    const bool needsTags = output.find('{') != std::string::npos;
    const size_t nameLimit = folderNameLimit(std::filesystem::path(output).parent_path().string());
    std::vector<BatchItem> items;
    std::map<std::string, size_t> byOutput;
    for (const std::string& input : batch.inputs) {
        BatchItem item;
        item.input = input;
        BatchTags tags;
        tags.name = stem(input);
        tags.extension = extensionOf(input);
        if (needsTags) {
            // The decoder's own open: a name is a file, whatever it looks like.
            try {
                const FileDecoder decoder(input);
                tags.artist = decoder.tags().artist;
                tags.title = decoder.tags().title;
                tags.album = decoder.tags().album;
                tags.track = decoder.tags().track;
            } catch (const HostError& e) {
                item.state = ItemState::Failed;
                item.message = "glimmerdot: " + e.subject + ": " + e.what();
            }
        }
        if (item.state != ItemState::Failed) {
            item.output = batchOutputPath(output, tags, nameLimit);
            const std::string key = std::filesystem::path(item.output).lexically_normal().string();
            if (const auto seen = byOutput.find(key); seen != byOutput.end()) {
                std::string hint;
                if (output.find('{') == std::string::npos && output.back() != '/') {
                    hint = "; give a folder (-o DIR/) or a pattern such as -o '{name}.mp4'";
                } else if (stem(items[seen->second].input) == stem(input) &&
                           extensionOf(items[seen->second].input) != extensionOf(input) &&
                           output.find("{ext}") == std::string::npos) {
                    hint = "; their extensions tell them apart: -o 'DIR/{name}.{ext}.mp4'";
                } else if (items[seen->second].input != input) {
                    hint = "; name them with more fields, such as -o 'DIR/{track} {artist} - {title}.mp4'";
                }
                throw HostError(items[seen->second].input + " and " + input,
                                "would both be written to " + item.output + hint);
            }
            byOutput.emplace(key, items.size());
        }
        items.push_back(std::move(item));
    }
    return items;
}

// Every option of the render command the user gave, but the inputs, -o,
// --jobs and --threads, as --name=value (so that a value starting with "-"
// stays one).
std::vector<std::string> passedOn(const CLI::App& render) {
    std::vector<std::string> arguments;
    for (const CLI::Option* option : render.get_options()) {
        if (option->count() == 0 || !option->nonpositional()) {
            continue;
        }
        const std::string name =
            option->get_lnames().empty() ? "-" + option->get_snames().front() : "--" + option->get_lnames().front();
        if (name == "--output" || name == "--jobs" || name == "--threads" || name == "--help") {
            continue;
        }
        if (option->get_expected_min() == 0) {
            arguments.push_back(name);  // a flag
            continue;
        }
        for (const std::string& value : option->results()) {
            arguments.push_back(name + "=" + value);
        }
    }
    return arguments;
}

// Starts the render of one item; on failure the item has failed.
void start(BatchItem& item, const std::vector<std::string>& common) {
    // "--" before the input: a name starting with "-" is a file too.
    std::vector<std::string> arguments{"glimmerdot", "render", "--output=" + item.output};
    arguments.insert(arguments.end(), common.begin(), common.end());
    arguments.push_back("--");
    arguments.push_back(item.input);
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    int fds[2] = {-1, -1};
    fds[0] = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fds[0] >= 0 && ::grantpt(fds[0]) == 0 && ::unlockpt(fds[0]) == 0 && ::ptsname(fds[0]) != nullptr) {
        fds[1] = ::open(::ptsname(fds[0]), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    }
    if (fds[1] < 0) {
        if (fds[0] >= 0) {
            ::close(fds[0]);
        }
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            item.state = ItemState::Failed;
            item.message = "glimmerdot: " + item.input + ": cannot start its render: " + std::strerror(errno);
            return;
        }
    }
    const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    const pid_t parent = ::getpid();
    const StopSignalsHeld held;  // the child starts with them held too, and execve keeps the mask
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only async-signal-safe calls from here to execve.
        ::setpgid(0, 0);
        // SIGTERM when we end: the render removes its temporary file.
        // Should we have ended before that took hold, the child has been
        // given to another parent already and ends at once.
        if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || ::getppid() != parent) {
            ::_exit(127);
        }
        ::dup2(fds[1], STDERR_FILENO);
        if (devNull >= 0) {
            ::dup2(devNull, STDOUT_FILENO);
        }
        // Our stop handlers are not the child's (execve would reset them
        // too, but a signal may come before it).
        struct sigaction usual {};
        usual.sa_handler = SIG_DFL;
        sigemptyset(&usual.sa_mask);
        ::sigaction(SIGTSTP, &usual, nullptr);
        ::sigaction(SIGCONT, &usual, nullptr);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execve("/proc/self/exe", argv.data(), environ);
        ::_exit(127);
    }
    const int error = pid < 0 ? errno : 0;
    if (devNull >= 0) {
        ::close(devNull);
    }
    ::close(fds[1]);
    if (pid < 0) {
        ::close(fds[0]);
        item.state = ItemState::Failed;
        item.message = "glimmerdot: " + item.input + ": cannot start its render: " + std::strerror(error);
        return;
    }
    ::setpgid(pid, pid);  // as the child does, whichever runs first
    item.pid = pid;
    remember(pid);
    ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    item.errorPipe = fds[0];
    item.state = ItemState::Running;
}

// One line (or one redraw of the bar) from a child's standard error.
void takeLine(BatchItem& item, const std::string& line) {
    long long done = 0, total = 0;
    int percent = 0;
    char bracket = 0;
    // The bar: " 42% [###...", "~42% [" while the total is an estimate.
    const size_t digits = line.find_first_not_of(" ~");
    if (digits != std::string::npos &&
        std::sscanf(line.c_str() + digits, "%d%% %c", &percent, &bracket) == 2 && bracket == '[') {
        item.framesDone = percent;
        item.framesTotal = 100;
    } else if (int at = 0;
               std::sscanf(line.c_str(), "glimmerdot: %lld of %n", &done, &at) == 1 && at > 0 &&
               std::sscanf(line.c_str() + at + (line[size_t(at)] == '~' ? 1 : 0), "%lld frames", &total) == 1) {
        // A log line: "glimmerdot: 120 of 900 frames", "of ~900" while estimated.
        item.framesDone = done;
        item.framesTotal = total;
    } else if (line.rfind("glimmerdot: warning: ", 0) == 0) {
        item.warnings.push_back(line);
        item.warned = true;
    } else if (line.rfind("glimmerdot: ", 0) == 0) {
        // Its summary ("wrote ...") or its error: the last one is what the
        // item's end shows.
        item.message = line;
    }
}

void readPipe(BatchItem& item) {
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(item.errorPipe, buffer, sizeof buffer);
        if (got <= 0) {
            return;
        }
        item.partialLine.append(buffer, size_t(got));
        size_t end;
        while ((end = item.partialLine.find_first_of("\r\n")) != std::string::npos) {
            if (end > 0) {
                takeLine(item, item.partialLine.substr(0, end));
            }
            item.partialLine.erase(0, end + 1);
        }
    }
}

// The child has ended: its state from its exit status.
void finish(BatchItem& item, int status, bool interrupted) {
    readPipe(item);
    if (!item.partialLine.empty()) {
        takeLine(item, item.partialLine);
    }
    ::close(item.errorPipe);
    item.errorPipe = -1;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        item.state = ItemState::Done;
        if (item.message.rfind("glimmerdot: wrote", 0) != 0) {
            item.message = "glimmerdot: wrote " + item.output;
        }
    } else if (interrupted) {
        item.state = ItemState::Stopped;
    } else {
        item.state = ItemState::Failed;
        if (WIFSIGNALED(status)) {
            item.message = "glimmerdot: " + item.input + ": its render was ended by signal " +
                           std::to_string(WTERMSIG(status));
        } else if (item.message.empty() || item.message.rfind("glimmerdot: wrote", 0) == 0) {
            item.message = "glimmerdot: " + item.input + ": its render failed";
        }
    }
}

// The progress of the whole batch on standard error.
class BatchProgress {
public:
    BatchProgress(bool quiet, size_t toRender)
        : quiet_(quiet), terminal_(::isatty(STDERR_FILENO) != 0), toRender_(toRender), start_(Clock::now()),
          last_(start_) {}

    // A line that stays: the status line is cleared first and redrawn at
    // the next update.
    void line(const std::string& text) {
        clearStatus();
        std::fprintf(stderr, "%s\n", text.c_str());
        std::fflush(stderr);
    }

    void update(const std::vector<BatchItem>& items, bool force = false) {
        if (quiet_ || toRender_ == 0) {
            return;
        }
        const auto now = Clock::now();
        const double interval = terminal_ ? terminalInterval : logInterval;
        if (!force && std::chrono::duration<double>(now - last_).count() < interval) {
            return;
        }
        last_ = now;
        size_t finished = 0;
        double fraction = 0.0;
        std::string running;
        for (const BatchItem& item : items) {
            if (item.state == ItemState::Done || (item.state == ItemState::Failed && item.pid > 0)) {
                ++finished;
                fraction += 1.0;
            } else if (item.state == ItemState::Running) {
                const double part = item.framesTotal > 0 ? double(item.framesDone) / double(item.framesTotal) : 0.0;
                fraction += part;
                running += "  " + std::filesystem::path(item.input).filename().string() + " " +
                           std::to_string(int(part * 100.0)) + "%";
            }
        }
        fraction /= double(toRender_);
        const double elapsed = std::chrono::duration<double>(now - start_).count();
        std::string text = "glimmerdot: " + std::to_string(finished) + " of " + std::to_string(toRender_) + " files";
        text += fraction > 0.0 ? ", " + clockText(elapsed * (1.0 - fraction) / fraction) + " left" : "";
        text += running.empty() ? "" : " |" + running;
        if (terminal_) {
            winsize size{};
            const size_t columns = ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : 80;
            if (text.size() >= columns) {
                text.resize(columns - 1);
            }
            std::fprintf(stderr, "\r%s\033[K", text.c_str());
            statusShown_ = true;
        } else {
            std::fprintf(stderr, "%s\n", text.c_str());
        }
        std::fflush(stderr);
    }

    void clearStatus() {
        if (statusShown_) {
            std::fprintf(stderr, "\r\033[K");
            statusShown_ = false;
        }
    }

private:
    bool quiet_;
    bool terminal_;
    size_t toRender_;
    Clock::time_point start_;
    Clock::time_point last_;
    bool statusShown_ = false;
};

}  // namespace

void addBatchOptions(CLI::App& render, BatchOptions& batch) {
    render
        .add_option("--jobs", batch.jobs,
                    "With several inputs: how many to render at once, 1 to 256 (default: one per four cores)")
        ->check(CLI::Range(1, 256).description(""));
}

bool isBatch(const BatchOptions& batch, const std::string& output) {
    return batch.inputs.size() > 1 || (!output.empty() && output != "-" && isBatchOutput(output));
}

int defaultJobs() {
    const unsigned cores = std::thread::hardware_concurrency();
    return int(std::max(1u, cores / coresPerRender));
}

int threadsPerJob(int cores, int jobs) { return std::max(1, cores / std::max(jobs, 1)); }

std::vector<std::string> childOptions(const CLI::App& render, const RenderOptions& options, int jobs, int cores) {
    std::vector<std::string> arguments = passedOn(render);
    const int threads = options.encoderThreads > 0 ? options.encoderThreads : threadsPerJob(cores, jobs);
    arguments.push_back("--threads=" + std::to_string(threads));
    return arguments;
}

int runBatch(const CLI::App& render, const BatchOptions& batch, const RenderOptions& options) {
    if (options.demo) {
        throw HostError("--demo", "renders one video: give it one -o OUTPUT, or give files for a batch");
    }
    if (batch.inputs.empty()) {
        throw HostError("", "give the INPUT files to render into " + options.output);
    }
    if (std::find(batch.inputs.begin(), batch.inputs.end(), "-") != batch.inputs.end()) {
        throw HostError("-", "standard input renders alone: give it one -o OUTPUT, not a batch");
    }
    checkBatchOutput(options.output);
    // The options every render would refuse are refused once, here.
    RenderOptions sample = options;
    sample.output = batchOutputPath(options.output, BatchTags{"", "", "", "", stem(batch.inputs.front())});
    checkRenderOptions(sample);
    std::vector<BatchItem> items = plan(batch, options.output);
    const int jobs = batch.jobs > 0 ? batch.jobs : defaultJobs();
    const std::vector<std::string> common = childOptions(render, options, jobs, machineThreads());

    size_t toRender = 0;
    std::vector<std::filesystem::path> madeFolders;  // outermost first
    for (BatchItem& item : items) {
        if (item.state != ItemState::Waiting) {
            continue;
        }
        struct stat info {};
        if (!options.overwrite && ::stat(item.output.c_str(), &info) == 0) {
            item.state = ItemState::Skipped;
            item.message = "glimmerdot: " + item.output + ": exists; skipped (-y replaces it)";
            continue;
        }
        const std::filesystem::path folder = std::filesystem::path(item.output).parent_path();
        for (std::filesystem::path missing = folder; !missing.empty() && !std::filesystem::exists(missing);
             missing = missing.parent_path()) {
            madeFolders.insert(madeFolders.begin(), missing);
        }
        std::error_code error;
        if (!folder.empty() && !std::filesystem::create_directories(folder, error) && error) {
            item.state = ItemState::Failed;
            item.message = "glimmerdot: " + folder.string() + ": cannot make the folder: " + error.message();
            continue;
        }
        ++toRender;
    }

    installInterruptHandlers();
    installStopHandlers();
    const std::atomic<bool>& interrupted = interruptRequested();
    BatchProgress progress(options.quiet, toRender);
    for (const BatchItem& item : items) {
        if (item.state == ItemState::Failed || (item.state == ItemState::Skipped && !options.quiet)) {
            progress.line(item.message);
        }
    }

    bool stopping = false;
    for (;;) {
        if (interrupted.load() && !stopping) {
            stopping = true;
            for (const BatchItem& item : items) {
                if (item.state == ItemState::Running) {
                    ::kill(item.pid, interruptSignal());
                }
            }
        }
        size_t running = 0;
        for (const BatchItem& item : items) {
            running += item.state == ItemState::Running ? 1 : 0;
        }
        for (BatchItem& item : items) {
            if (stopping || running >= size_t(jobs)) {
                break;
            }
            if (item.state == ItemState::Waiting) {
                start(item, common);
                if (item.state == ItemState::Running) {
                    ++running;
                } else {
                    progress.line(item.message);
                }
            }
        }
        if (running == 0) {
            const bool waiting = std::any_of(items.begin(), items.end(),
                                             [](const BatchItem& item) { return item.state == ItemState::Waiting; });
            if (stopping || !waiting) {
                break;
            }
            continue;
        }

        std::vector<pollfd> pipes;
        for (const BatchItem& item : items) {
            if (item.state == ItemState::Running) {
                pipes.push_back(pollfd{item.errorPipe, POLLIN, 0});
            }
        }
        ::poll(pipes.data(), pipes.size(), 100);  // EINTR on Ctrl-C is fine: the loop looks at the flag
        for (BatchItem& item : items) {
            if (item.state != ItemState::Running) {
                continue;
            }
            readPipe(item);
            int status = 0;
            bool ended = false;
            {
                const StopSignalsHeld held;
                ended = ::waitpid(item.pid, &status, WNOHANG) == item.pid;
                if (ended) {
                    forget(item.pid);
                }
            }
            if (ended) {
                finish(item, status, stopping);
            }
            // A damaged input's warning is heard even with --quiet, as for
            // one file.
            for (const std::string& warning : item.warnings) {
                progress.line(warning);
            }
            item.warnings.clear();
            if (ended && (item.state == ItemState::Failed || (item.state == ItemState::Done && !options.quiet))) {
                progress.line(item.message);
            }
        }
        progress.update(items);
    }
    progress.clearStatus();

    size_t done = 0, skipped = 0, failed = 0, warned = 0;
    for (const BatchItem& item : items) {
        done += item.state == ItemState::Done ? 1 : 0;
        warned += item.state == ItemState::Done && item.warned ? 1 : 0;
        skipped += item.state == ItemState::Skipped ? 1 : 0;
        failed += item.state == ItemState::Failed ? 1 : 0;
    }
    if (stopping) {
        // The folders made for the outputs go too, where nothing is in them.
        for (auto folder = madeFolders.rbegin(); folder != madeFolders.rend(); ++folder) {
            std::error_code ignored;
            std::filesystem::remove(*folder, ignored);
        }
        std::fprintf(stderr, "glimmerdot: interrupted: %zu done, the renders under way removed\n", done);
        return 128 + interruptSignal();
    }
    if (!options.quiet || failed > 0 || warned > 0) {
        const std::string withWarnings = warned > 0 ? " (" + std::to_string(warned) + " with warnings)" : "";
        std::fprintf(stderr, "glimmerdot: %zu done%s, %zu skipped, %zu failed\n", done, withWarnings.c_str(), skipped,
                     failed);
    }
    return failed > 0 ? 1 : 0;
}

}  // namespace glimmerdot::host
