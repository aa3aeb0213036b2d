// lensworks-batch: batch conversion from the command line (`--help` lists
// the arguments and the formats).
//
// Each image (a folder stands for the image files in it, in name order) is
// read, the operation list (if any) is appended to it, the result is
// rendered and written into the output folder in the format named by its
// extension.  Operation-list files (.opl) among the inputs join the list
// where they stand: each image takes the nearest one before it and those
// after it up to the next image.
//
// Several images are converted at once by worker processes, each with a
// session of its own (the library keeps one session, one error state and
// one file-selection record a process): the parent hands out the images,
// prints the progress lines in input order as the results come back, and
// never hands out an image while an earlier one with the same output name
// is still being converted, so the outputs are those of a run with -j 1.
//
// A progress line per image, a line per image that failed (the others go
// on) and a summary; the exit status is 0 when every image was converted.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "example_support.h"

#include "formats/batch_append.h"
#include "formats/custom_file_select.h"

namespace {

const char USAGE[] =
    "usage: lensworks-batch [options] --out <folder> <image, operation list or folder>...\n"
    "\n"
    "Reads each image, appends the operation lists that go with it, renders it and\n"
    "writes the result into the output folder (name up to its first '.', the format's\n"
    "extension).  A folder stands for the files in it, in name order.  An operation\n"
    "list (.opl) goes with the images after it; each image takes the nearest list\n"
    "before it and every list after it up to the next image.  An output file that is\n"
    "already there is never written over (that image fails, the others go on).\n"
    "\n"
    "  --out <folder>          the output folder (made when missing)\n"
    "  --format <ext>          the output format (default png): tga raw sct eps bmp png\n"
    "                          jpg gif tif psd, or tsy (the system's own picture files)\n"
    "  --op-list <file.opl>    an operation list for every image (as if listed first)\n"
    "  --raw WxH[xC]           how raw pixel files (.raw, or files of no known format)\n"
    "                          are read: width, height and channels (1 grey, 2 grey\n"
    "                          and a skipped byte, 3 colour; default 3), one byte a\n"
    "                          channel; a file whose size does not fit is refused\n"
    "  --raw-header <bytes>    bytes before the pixels (default 0)\n"
    "  --raw-order rgb|bgr     the order of 3 channels (default rgb)\n"
    "  --raw-planar            one plane per channel instead of interleaved pixels\n"
    "  -j, --jobs <n>          images converted at once (default: every core)\n"
    "  --sync                  flush every output file (and the folder) to the disk\n"
    "                          before counting it converted\n"
    "  -h, --help              this text\n"
    "\n"
    "Formats read: the system's own picture files (.tsy), TIFF, BMP, JPEG, GIF, PNG,\n"
    "Targa, Photoshop 3.0 and 2.0, Scitex CT, MacPaint and raw (with --raw); EPS,\n"
    "PICT, Photo CD and Sun raster files are not read.\n";

int usage(const char *why)
{
    if (why != nullptr)
        std::fprintf(stderr, "lensworks-batch: error: %s\n", why);
    std::fputs(USAGE, stderr);
    return 2;
}

// The format whose extension is `.name` (any case); 0 when none is.
int16_t formatNamed(std::string name)
{
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (name == "tsy")
        return FORMAT_NATIVE;
    for (int16_t format = FORMAT_TIFF; format < FORMAT_COUNT; ++format)
        if (format != FORMAT_PICT && name == CBatchAppend::AppendExtension(format) + 1)
            return format;
    return FORMAT_UNKNOWN;
}

bool isOpList(const std::string &path)
{
    const std::string ext = std::filesystem::path(path).extension().string();
    return ext == ".opl" || ext == ".OPL";
}

// A whole decimal number in [low, high].
bool parseNumber(const std::string &text, int32_t low, int32_t high, int32_t *value)
{
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    *value = int32_t(std::strtol(text.c_str(), nullptr, 10));  // at most 9 digits
    return *value >= low && *value <= high;
}

// "WIDTHxHEIGHT" or "WIDTHxHEIGHTxCHANNELS".
bool parseRawLayout(const std::string &text, RAW_IMPORT_SETTINGS *settings)
{
    std::vector<std::string> parts;
    size_t from = 0;
    for (size_t at; (at = text.find_first_of("xX", from)) != std::string::npos; from = at + 1)
        parts.push_back(text.substr(from, at - from));
    parts.push_back(text.substr(from));
    int32_t width = 0, height = 0, channels = 3;
    if (parts.size() < 2 || parts.size() > 3 || !parseNumber(parts[0], 1, 999999999, &width) ||
        !parseNumber(parts[1], 1, 999999999, &height) ||
        (parts.size() == 3 && !parseNumber(parts[2], 1, 3, &channels)))
        return false;
    settings->width = uint32_t(width);
    settings->height = uint32_t(height);
    settings->channels = int32_t(channels);
    return true;
}

struct ARGUMENTS {
    std::string opList, outFolder, formatName = "png";
    std::vector<std::string> inputs;
    RAW_IMPORT_SETTINGS raw;
    bool rawGiven = false, sync = false;
    int32_t jobs = 0;  // 0: every core
    int16_t format = FORMAT_UNKNOWN;
};

// Parses the command line; answers the exit status to stop with, or -1 to
// go on.
int parseArguments(int argc, char **argv, ARGUMENTS *a)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "-h" || arg == "--help") {
            std::fputs(USAGE, stdout);
            return 0;
        } else if (arg.size() > 2 && arg.compare(0, 2, "-j") == 0) {
            if (!parseNumber(arg.substr(2), 1, 1024, &a->jobs))
                return usage("-j takes a number of jobs from 1 to 1024");
        } else if (arg == "--sync") {
            a->sync = true;
        } else if (arg == "--raw-planar") {
            a->raw.interleaved = FALSE;
        } else if (!hasValue && arg.rfind("-", 0) == 0 && arg.size() > 1) {
            return usage(("\"" + arg + "\" is not an option or lacks its value").c_str());
        } else if (arg == "--op-list" || arg == "--format" || arg == "--out") {
            (arg == "--op-list" ? a->opList : arg == "--format" ? a->formatName : a->outFolder) = argv[++i];
        } else if (arg == "-j" || arg == "--jobs") {
            if (!parseNumber(argv[++i], 1, 1024, &a->jobs))
                return usage("-j takes a number of jobs from 1 to 1024");
        } else if (arg == "--raw") {
            if (!parseRawLayout(argv[++i], &a->raw))
                return usage("--raw takes WIDTHxHEIGHT or WIDTHxHEIGHTxCHANNELS (channels 1 to 3)");
            a->rawGiven = true;
        } else if (arg == "--raw-header") {
            int32_t header = 0;
            if (!parseNumber(argv[++i], 0, 999999999, &header))
                return usage("--raw-header takes a number of bytes");
            a->raw.header = uint32_t(header);
        } else if (arg == "--raw-order") {
            const std::string order = argv[++i];
            if (order != "rgb" && order != "bgr")
                return usage("--raw-order takes rgb or bgr");
            a->raw.blue_first = order == "bgr" ? TRUE : FALSE;
        } else if (arg.rfind("-", 0) == 0 && arg.size() > 1) {
            return usage(("unknown option \"" + arg + "\"").c_str());
        } else {
            a->inputs.push_back(arg);
        }
    }
    if (a->outFolder.empty() || a->inputs.empty())
        return usage(a->outFolder.empty() ? "no output folder (--out)" : "no images");
    a->format = formatNamed(a->formatName);
    if (a->format == FORMAT_UNKNOWN) {
        std::fprintf(stderr, "lensworks-batch: error: no writer for the format \"%s\"\n", a->formatName.c_str());
        return 2;
    }
    // An operation list goes with many images: one that cannot be read
    // stops the run before any image is tried.
    std::vector<std::string> lists;
    if (!a->opList.empty())
        lists.push_back(a->opList);
    std::error_code failure;
    for (const std::string &input : a->inputs)
        if (isOpList(input) && !std::filesystem::is_directory(input, failure))
            lists.push_back(input);
    for (const std::string &list : lists) {
        std::FILE *file = std::fopen(list.c_str(), "rb");
        if (file == nullptr) {
            const int reason = errno;
            std::fprintf(stderr, "lensworks-batch: error: cannot read the operation list %s: %s\n", list.c_str(),
                         std::strerror(reason));
            return 2;
        }
        std::fclose(file);
    }
    return -1;
}

// The batch as the arguments set it up; every process makes the same one.
void setUpBatch(const ARGUMENTS &a, CBatchAppend *batch)
{
    batch->setDestination(a.outFolder.c_str());
    batch->setOutputFormat(a.format);
    batch->setSyncOutputs(a.sync ? TRUE : FALSE);
    if (a.rawGiven)
        batch->setRawSettings(a.raw);
    if (!a.opList.empty())
        batch->addOpList(a.opList.c_str());
    std::error_code failure;
    for (const std::string &input : a.inputs) {
        if (std::filesystem::is_directory(input, failure)) {
            std::vector<std::string> files;
            for (const auto &item : std::filesystem::directory_iterator(input, failure))
                if (item.is_regular_file(failure) && !isOpList(item.path().string()))
                    files.push_back(item.path().string());
            std::sort(files.begin(), files.end());
            for (const std::string &file : files)
                batch->addImage(file.c_str());
        } else if (isOpList(input)) {
            batch->addOpList(input.c_str());
        } else {
            batch->addImage(input.c_str());
        }
    }
}

void printStarting(int32_t number, int32_t count, const std::string &image, const std::string &output)
{
    std::printf("[%d/%d] %s -> %s\n", number, count, image.c_str(), output.c_str());
    std::fflush(stdout);
}

void printFailed(const std::string &image, const std::string &reason)
{
    std::fprintf(stderr, "lensworks-batch: error: %s: %s\n", image.c_str(), reason.c_str());
}

class CONSOLE_REPORT : public BATCH_REPORT {
public:
    void starting(int32_t number, int32_t count, const std::string &image, const std::string &output) override
    {
        printStarting(number, count, image, output);
    }
    void failed(const std::string &image, const std::string &reason) override
    {
        printFailed(image, reason);
        ++failures;
    }
    int32_t failures = 0;
};

int summary(int32_t converted, int32_t failures)
{
    const int32_t images = converted + failures;
    std::printf("%d image%s: %d converted, %d failed\n", images, images == 1 ? "" : "s", converted, failures);
    return failures == 0 && images > 0 ? 0 : 1;
}

// ---- the workers

bool writeAll(int fd, const std::string &text)
{
    for (size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

// Reads up to a newline; false at the end of the pipe.
bool readLine(int fd, std::string *buffer, std::string *line)
{
    for (;;) {
        const size_t end = buffer->find('\n');
        if (end != std::string::npos) {
            *line = buffer->substr(0, end);
            buffer->erase(0, end + 1);
            return true;
        }
        char chunk[512];
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        buffer->append(chunk, size_t(n));
    }
}

// What a worker sends back for an image: "<index> <0|1> <reason>".
class PIPE_REPORT : public BATCH_REPORT {
public:
    void starting(int32_t, int32_t, const std::string &, const std::string &) override {}
    void failed(const std::string &, const std::string &why) override
    {
        reason = why;
        std::replace(reason.begin(), reason.end(), '\n', ' ');
    }
    std::string reason;
};

// A worker: its own session, then the images the parent sends (one index
// a line) until the parent closes the pipe.
int workerMain(const ARGUMENTS &a, int orders, int results)
{
    example::WORK_SESSION work("lensworks-batch", nullptr);
    CBatchAppend batch;
    setUpBatch(a, &batch);
    std::string buffer, line;
    while (readLine(orders, &buffer, &line)) {
        const int32_t index = int32_t(std::strtol(line.c_str(), nullptr, 10));
        PIPE_REPORT report;
        const Boolean ok = batch.ConvertOne(index, &report);
        if (!writeAll(results, std::to_string(index) + (ok ? " 1 " : " 0 ") + report.reason + "\n"))
            break;
    }
    return 0;
}

struct WORKER {
    pid_t pid = -1;
    int orders = -1, results = -1;
    int32_t busyWith = -1;  // the entry index being converted, -1 idle
    std::string buffer;
};

bool startWorker(const ARGUMENTS &a, std::vector<WORKER> &all, WORKER *worker)
{
    int down[2], up[2];
    if (::pipe(down) != 0)
        return false;
    if (::pipe(up) != 0) {
        ::close(down[0]);
        ::close(down[1]);
        return false;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The other workers' pipes are not this one's business.
        for (WORKER &other : all) {
            if (other.orders >= 0)
                ::close(other.orders);
            if (other.results >= 0)
                ::close(other.results);
        }
        ::close(down[1]);
        ::close(up[0]);
        const int status = workerMain(a, down[0], up[1]);
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(status);
    }
    ::close(down[0]);
    ::close(up[1]);
    if (pid < 0) {
        ::close(down[1]);
        ::close(up[0]);
        return false;
    }
    worker->pid = pid;
    worker->orders = down[1];
    worker->results = up[0];
    worker->busyWith = -1;
    worker->buffer.clear();
    return true;
}

void stopWorker(WORKER *worker)
{
    if (worker->orders >= 0)
        ::close(worker->orders);
    if (worker->results >= 0)
        ::close(worker->results);
    if (worker->pid > 0) {
        int status = 0;
        while (::waitpid(worker->pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    *worker = WORKER();
}

struct OUTCOME {
    bool done = false, ok = false;
    std::string reason;
};

int runInWorkers(const ARGUMENTS &a, const CBatchAppend &plan, int32_t jobs)
{
    std::signal(SIGPIPE, SIG_IGN);
    const std::vector<BATCH_ENTRY> &entries = plan.viewEntries();
    std::vector<int32_t> images;
    for (int32_t i = 0; i < int32_t(entries.size()); ++i)
        if (entries[size_t(i)].isImage)
            images.push_back(i);
    const int32_t count = int32_t(images.size());
    std::vector<std::string> outputs;
    for (int32_t index : images)
        outputs.push_back(plan.outputPathOf(entries[size_t(index)].imagePath));
    std::vector<OUTCOME> outcomes(images.size());
    std::vector<bool> handedOut(images.size(), false);

    std::vector<WORKER> workers(size_t(std::min<int64_t>(jobs, count)));
    for (WORKER &worker : workers)
        if (!startWorker(a, workers, &worker)) {
            std::fprintf(stderr, "lensworks-batch: error: no worker process could be started\n");
            for (WORKER &w : workers) stopWorker(&w);
            return 1;
        }

    // The next image free to go: not handed out, and no earlier image with
    // the same output still unfinished (it decides whether this one's
    // output is already there).
    auto nextFree = [&]() -> int32_t {
        for (int32_t k = 0; k < count; ++k) {
            if (handedOut[size_t(k)])
                continue;
            bool blocked = false;
            for (int32_t e = 0; e < k && !blocked; ++e)
                blocked = outputs[size_t(e)] == outputs[size_t(k)] && !outcomes[size_t(e)].done;
            if (!blocked)
                return k;
        }
        return -1;
    };
    auto positionOf = [&](int32_t index) {
        return int32_t(std::lower_bound(images.begin(), images.end(), index) - images.begin());
    };

    int32_t printed = 0, converted = 0, failures = 0, finished = 0;
    while (finished < count) {
        for (WORKER &worker : workers) {
            if (worker.pid <= 0 || worker.busyWith >= 0)
                continue;
            const int32_t k = nextFree();
            if (k < 0)
                break;
            handedOut[size_t(k)] = true;
            worker.busyWith = images[size_t(k)];
            // A worker that is gone cannot take the order; its result pipe
            // ends, which is where that is handled.
            (void)writeAll(worker.orders, std::to_string(worker.busyWith) + "\n");
        }
        std::vector<pollfd> watched;
        for (WORKER &worker : workers)
            if (worker.pid > 0 && worker.busyWith >= 0)
                watched.push_back({worker.results, POLLIN, 0});
        if (watched.empty()) {
            std::fprintf(stderr, "lensworks-batch: error: the workers stopped before the end\n");
            break;
        }
        if (::poll(watched.data(), watched.size(), -1) < 0 && errno != EINTR)
            break;
        for (WORKER &worker : workers) {
            if (worker.pid <= 0 || worker.busyWith < 0)
                continue;
            const auto found = std::find_if(watched.begin(), watched.end(),
                                            [&](const pollfd &p) { return p.fd == worker.results; });
            if (found == watched.end() || found->revents == 0)
                continue;
            std::string line;
            const int32_t k = positionOf(worker.busyWith);
            OUTCOME &outcome = outcomes[size_t(k)];
            if (readLine(worker.results, &worker.buffer, &line)) {
                const size_t first = line.find(' ');
                outcome.ok = first != std::string::npos && line.compare(first, 3, " 1 ") == 0;
                outcome.reason = first != std::string::npos && line.size() > first + 3 ? line.substr(first + 3) : "";
                worker.busyWith = -1;
            } else {
                // The worker died on this image: it fails, a new worker
                // takes the rest.
                outcome.ok = false;
                outcome.reason = "the conversion ended the worker converting it";
                stopWorker(&worker);
                startWorker(a, workers, &worker);
            }
            outcome.done = true;
            ++finished;
        }
        // The lines go out in input order, as far as the results allow.
        while (printed < count && outcomes[size_t(printed)].done) {
            const OUTCOME &outcome = outcomes[size_t(printed)];
            const std::string &image = entries[size_t(images[size_t(printed)])].imagePath;
            printStarting(printed + 1, count, image, outputs[size_t(printed)]);
            if (outcome.ok) {
                ++converted;
            } else {
                printFailed(image, outcome.reason);
                ++failures;
            }
            ++printed;
        }
    }
    for (WORKER &worker : workers)
        stopWorker(&worker);
    failures += count - printed;
    if (a.sync && converted > 0 && !syncFolderOf((a.outFolder + "/.").c_str())) {
        printFailed(a.outFolder, "the output folder could not be flushed to the disk");
        ++failures;
    }
    return summary(converted, failures);
}

}  // namespace

int main(int argc, char **argv)
{
    ARGUMENTS a;
    if (const int status = parseArguments(argc, argv, &a); status >= 0)
        return status;
    std::error_code failure;
    std::filesystem::create_directories(a.outFolder, failure);
    if (failure) {
        std::fprintf(stderr, "lensworks-batch: error: %s: %s\n", a.outFolder.c_str(), failure.message().c_str());
        return 1;
    }
    int32_t jobs = a.jobs;
    if (jobs <= 0)
        jobs = int32_t(std::clamp<long>(::sysconf(_SC_NPROCESSORS_ONLN), 1, 1024));

    CBatchAppend plan;
    setUpBatch(a, &plan);
    int32_t images = 0;
    for (const BATCH_ENTRY &entry : plan.viewEntries())
        images += entry.isImage ? 1 : 0;
    if (jobs > 1 && images > 1)
        return runInWorkers(a, plan, jobs);

    // The session's settings, libraries and scratch pictures live in a
    // folder of the run's own, removed at the end.
    example::WORK_SESSION work("lensworks-batch", nullptr);
    CONSOLE_REPORT report;
    plan.Run(nullptr, &report);
    return summary(plan.viewConverted(), report.failures);
}
