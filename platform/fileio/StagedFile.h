// A PC file written under a temporary name beside its target and put in its
// place only when complete, so that a read error, a cancel or a pulled cable
// neither leaves a partial file nor costs the user the file it replaces.
#pragma once

#include <cstdio>
#include <string>

namespace murmex {

class StagedFile {
public:
    StagedFile() = default;
    ~StagedFile() { Discard(); }
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    // Creates the temporary file in the target's folder. A target that exists
    // must be a file we may write (as opening it for writing would need),
    // and one somebody may write: a read-only file is kept even for root;
    // its permissions go to the new file. A symbolic link is followed, so the
    // file it names is the one replaced. False when nothing could be created.
    bool Open(const std::string& target);
    std::FILE* File() const { return file_; }

    // Flushes the data to the disk and renames the file over the target.
    // False (and nothing left behind) when any of that fails.
    bool Commit();
    // Closes and removes the temporary file; the target stays as it was.
    void Discard();

private:
    std::string target_;
    std::string temporary_;
    std::FILE* file_ = nullptr;
};

}  // namespace murmex
