// An emulated recorder on the parallel port (port 0x378, through the port
// driver path) over a 16 MB card image, and a page cache in a folder of its
// own; the emulator's log tells which requests reached the recorder.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ByteOrder.h"
#include "CardImages.h"
#include "MarkerFormat.h"
#include "vexdll.h"

namespace murmex::test {

inline constexpr std::uint32_t kBlock = 16384;
inline constexpr std::uint32_t kPage = 512;

inline void WriteFileBytes(const std::string& path, std::uint64_t offset, const std::vector<std::uint8_t>& bytes) {
    std::fstream io(path, std::ios::binary | std::ios::in | std::ios::out);
    io.seekp(static_cast<std::streamoff>(offset));
    io.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class RecorderFixture : public ::testing::Test {
protected:
    RecorderFixture() : recorder_(std::uint64_t{1024} * kBlock) {
        static int counter = 0;
        dir_ = std::filesystem::temp_directory_path() /
               ("murmex-pages-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(dir_);
        image_ = (dir_ / "recorder.img").string();
        check_ = (dir_ / "recorder.chk").string();
    }
    ~RecorderFixture() override {
        close_VR();
        ::unsetenv("MURMEX_LPT_EMULATOR");
        ::unsetenv("MURMEX_BRIDGE_EMULATOR");
        ::unsetenv("MURMEX_PROGRAM_DIR");
        std::filesystem::remove_all(dir_);
    }

    // Plugs the recorder in anew (with these options; it reads its image
    // afresh) and finds it.
    void Plug(const std::string& options = "") {
        log_ = (dir_ / ("lpt-" + std::to_string(++plugs_) + ".log")).string();
        ::setenv("MURMEX_LPT_EMULATOR", (recorder_.Path() + ",log=" + log_ + options).c_str(), 1);
        ASSERT_EQ(init_LPT_NT(1), 0x378);
    }
    // The recorder reached as the mode says: 'N' the port driver path, '9'
    // the registers directly, 'U' its card in the emulated USB card bridge.
    void Connect(char mode) {
        if (mode == 'U') {
            ::setenv("MURMEX_BRIDGE_EMULATOR", recorder_.Path().c_str(), 1);
            if (const char* bin = std::getenv("MURMEX_BIN_DIR")) ::setenv("MURMEX_PROGRAM_DIR", (std::string(bin) + "/").c_str(), 1);
            ASSERT_EQ(init_USB(0), 128);
            return;
        }
        log_ = (dir_ / ("lpt-" + std::to_string(++plugs_) + ".log")).string();
        ::setenv("MURMEX_LPT_EMULATOR", (recorder_.Path() + ",log=" + log_).c_str(), 1);
        ASSERT_EQ(mode == '9' ? init_LPT_9x(1) : init_LPT_NT(1), 0x378);
    }
    // A fresh cache, the recorder plugged in and the cache opened on it.
    void OpenFresh(const std::string& options = "") {
        ASSERT_EQ(ram_file_make(image_.c_str(), check_.c_str()), 0u);
        Plug(options);
        ASSERT_EQ(init_VR(image_.c_str(), check_.c_str()), 0u);
    }

    // The requests the recorder saw since it was plugged in ("R 0x00004000", "E 5", "X").
    std::vector<std::string> Requests() const {
        std::vector<std::string> lines;
        std::ifstream in(log_);
        for (std::string line; std::getline(in, line);) lines.push_back(line.substr(0, line.find(" accesses=")));
        return lines;
    }

    // Block 0 of the recorder, changed through the function given.
    template <class F>
    void EditRecorderBlockZero(F&& edit) {
        auto zero = recorder_.Bytes(0, kBlock);
        edit(std::span<std::uint8_t>(zero));
        recorder_.Put(0, zero);
    }
    static void SetLink(std::span<std::uint8_t> zero, std::uint32_t block, std::uint16_t value) {
        WriteBE16(zero, marker::LinkEntryOffset(marker::kRecorderCard.LinkTableStart(), block), value);
    }
    static void SetEntry(std::span<std::uint8_t> zero, std::uint32_t folder, std::uint32_t slot, std::uint16_t block) {
        WriteBE16(zero, marker::kDirectoryOffset + marker::DirectoryEntryOffset(folder, slot, false), block);
    }
    // A one-block voice message of `seconds` on the recorder at `block`, in the folder's slot.
    void PutRecorderMessage(std::uint32_t folder, std::uint32_t slot, std::uint16_t block, std::uint16_t seconds) {
        EditRecorderBlockZero([&](std::span<std::uint8_t> zero) {
            SetEntry(zero, folder, slot, block);
            SetLink(zero, block, marker::kChainEnd);
        });
        std::vector<std::uint8_t> first = Pattern(kBlock, block);
        marker::EncodeHeader({block, 0, 1, seconds, 0}, first);
        recorder_.Put(std::uint64_t{block} * kBlock, first);
    }

    std::vector<std::uint8_t> CheckFile() const { return ReadFileBytes(check_, 0, 8192); }
    std::vector<std::uint8_t> Cached(std::uint32_t address, std::size_t n) const { return ReadFileBytes(image_, address, n); }
    std::vector<std::uint8_t> OnRecorder(std::uint32_t address, std::size_t n) const { return recorder_.Bytes(address, n); }

    TempCardImage recorder_;
    std::filesystem::path dir_;
    std::string image_, check_, log_;
    int plugs_ = 0;
};

}  // namespace murmex::test
