// The upload of recovery_copy_bench.sh: `murmex put FILE... --folder All` in
// one process, on an image or through the bridge, with the store's recovery
// copies on or (with --without-copy) off, so the script can weigh the copy.
// Nothing else in the suite turns the copies off. Prints the seconds the
// upload took, without the program's start and the connect.
//
//   recovery_copy_put (--image IMAGE | --bridge) [--without-copy] FILE...
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "CCardDevice.h"
#include "CRecorder.h"
#include "ConnectCommand.h"
#include "ProgramDirectory.h"
#include "UploadJob.h"

namespace {

using namespace murmex;

// Answers no question with a yes (a full card or a name clash ends the run as
// a failure) and sends every message to stderr.
class QuietFrontEnd : public JobFrontEnd, public TwoModeQuestion, public DeviceMessages {
public:
    bool AskYesNo(const std::string& text) override {
        std::fprintf(stderr, "question: %s\n", text.c_str());
        return false;
    }
    void ShowMessage(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
    void SetCaption(const std::string&) override {}
    void ShowProgress(std::uint32_t, std::uint32_t, std::uint32_t) override {}
    void EndJob(std::uint32_t) override {}
    bool HasTwoRecordModes() override { return false; }
    void ShowDeviceMessage(const std::string& caption, const std::string& text) override {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    }
};

struct Arguments {
    std::optional<std::string> image;
    bool bridge = false;
    bool withCopy = true;
    std::vector<std::string> files;
};

std::optional<Arguments> Parse(int argc, char** argv) {
    Arguments a;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--image" && i + 1 < argc) a.image = argv[++i];
        else if (arg == "--bridge") a.bridge = true;
        else if (arg == "--without-copy") a.withCopy = false;
        else a.files.push_back(arg);
    }
    if (a.image.has_value() == a.bridge || a.files.empty()) return std::nullopt;
    return a;
}

}  // namespace

int main(int argc, char** argv) {
    const auto args = Parse(argc, argv);
    if (!args) {
        std::fprintf(stderr, "usage: recovery_copy_put (--image IMAGE | --bridge) [--without-copy] FILE...\n");
        return 2;
    }
    QuietFrontEnd frontEnd;
    CCardDevice device;
    CRecorder recorder;
    recorder.Store().SetRecoveryCopies(args->withCopy);
    device.SetCardImageMode(args->image.has_value());
    const ConnectOutcome connected =
        ConnectRecorder(device, recorder, platform::ProgramDirectory(), args->image, frontEnd, frontEnd);
    if (!connected.connected) {
        std::fprintf(stderr, "cannot connect: %s\n", connected.message.c_str());
        return 1;
    }
    UploadJob job(recorder, device, frontEnd, args->files, UploadJob::kAllFolders);
    const auto start = std::chrono::steady_clock::now();
    const JobOutcome outcome = job.Run();
    std::printf("%.6f\n", std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    device.Close();
    return outcome.errors || outcome.cancelled ? 1 : 0;
}
