/*
 * Attached is read before the count grows, so the transfer that reaches the limit still reports
 * attached.
 */
#include "TransferJournal.h"

namespace murmex::bridge {

bool TransferJournal::Record(const TransferRecord& record) {
    const bool attached = Attached();
    ++count_;
    Note(record);
    return attached;
}

void TransferJournal::Note(const TransferRecord& event) {
    if (logging_) log_.push_back(event);
}

}  // namespace murmex::bridge
