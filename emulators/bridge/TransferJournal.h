// Counts every transfer and keeps (while enabled) the log of transfers and
// bus events; decides when the bridge has left the bus, after the number of
// transfers the options allow or when it is pulled. Not locked: its owner
// lets one call at a time through.
#pragma once

#include <cstdint>
#include <vector>

#include "BridgeEmulator.h"

namespace murmex::bridge {

class TransferJournal {
public:
    explicit TransferJournal(std::uint64_t unplugAfter) : unplugAfter_(unplugAfter) {}

    // Records one transfer; false when the bridge has left the bus before it.
    bool Record(const TransferRecord& record);
    // A power change or reset: logged, not counted as a transfer.
    void Note(const TransferRecord& event);
    void RefuseAsleep() { ++asleepRefusals_; }

    bool Attached() const { return !pulled_ && (unplugAfter_ == 0 || count_ < unplugAfter_); }
    // True right after the transfer that used up the allowed number.
    bool UsedUp() const { return unplugAfter_ != 0 && count_ == unplugAfter_; }
    void Pull() { pulled_ = true; }

    std::uint64_t Count() const { return count_; }
    std::uint64_t AsleepRefusals() const { return asleepRefusals_; }
    void EnableLog(bool on) { logging_ = on; }
    const std::vector<TransferRecord>& Log() const { return log_; }
    void ClearLog() { log_.clear(); }

private:
    std::uint64_t unplugAfter_;
    std::uint64_t count_ = 0;
    std::uint64_t asleepRefusals_ = 0;
    bool pulled_ = false;
    bool logging_ = false;
    std::vector<TransferRecord> log_;
};

}  // namespace murmex::bridge
