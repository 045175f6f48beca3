/*
 * Splits one bulk transfer into stages that share a single Stages object, held by each stage's
 * callback. The object adds up the bytes of the successful stages and keeps the status of the
 * first stage to fail. It calls done once, when its outstanding count reaches zero. For example,
 * 40000 bytes at 16384 a stage gives three stages: 16384, 16384 and 7232.
 */
#include "StagedTransfer.h"

#include <memory>
#include <mutex>

namespace murmex::tavrin2 {

namespace {

class Stages {
public:
    Stages(std::size_t count, StagedCompletion done) : outstanding_(count), done_(std::move(done)) {
        result_.stages = count;
    }

    void Finished(const usb::TransferResult& stage) {
        StagedResult result;
        {
            std::lock_guard lock(mutex_);
            if (stage.Ok())
                result_.transferred += stage.transferred;
            else if (result_.status == usb::TransferStatus::Completed)
                result_.status = stage.status;
            // Only the last stage to finish gets past here.
            if (--outstanding_ > 0) return;
            result = result_;
        }
        // done_ is called after the lock is released, with a copy of the result.
        done_(result);
    }

private:
    std::mutex mutex_;
    // Set to every stage before the first is submitted, so that a stage
    // finishing inside its submit cannot look like the last one.
    std::size_t outstanding_;
    StagedResult result_;
    StagedCompletion done_;
};

}  // namespace

void SubmitInStages(usb::UsbHostDevice& usb, std::uint8_t endpoint, std::span<std::uint8_t> data,
                    std::size_t stageBytes, StagedCompletion done) {
    // Empty data gives a count of 0, no stage is submitted and done is never called.
    const std::size_t count = (data.size() + stageBytes - 1) / stageBytes;
    auto stages = std::make_shared<Stages>(count, std::move(done));
    for (std::size_t offset = 0; offset < data.size(); offset += stageBytes) {
        const auto part = data.subspan(offset, std::min(stageBytes, data.size() - offset));
        usb.SubmitBulk(endpoint, part, true, [stages](usb::TransferResult result) { stages->Finished(result); });
    }
}

}  // namespace murmex::tavrin2
