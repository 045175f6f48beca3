// Fuzzes the device manager and both bridge drivers against hostile devices:
// the input is a program of manager operations (plug under either driver,
// pull, leave by itself, open, read, write, I/O control, close, eject,
// restart, system sleep, list) and, drawn from the same stream as the
// operations run, every answer the devices give: their descriptors, each
// transfer's status, its length (short, or claiming more than asked) and
// its data. Nothing may crash, hang or leak a device.
//
// Input: byte 0 sets the devices up (bit 0: completions on the host's own
// thread; bits 1-2: the sleep state; bit 3: descriptors from the input, else
// the bridge's), then the descriptors when asked for (a length byte and a
// device descriptor, a 16-bit length and a configuration descriptor), then
// operations, a byte each with their operands.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "DeviceManager.h"
#include "FuzzSupport.h"

namespace murmex {
namespace {

using usb::TransferResult;
using usb::TransferStatus;

constexpr int kOperationBudget = 64;
constexpr std::size_t kDevices = 3;
constexpr std::size_t kHandles = 4;

// The input, read front to back by the operations and by the devices'
// answers (which may come from the host's completion thread).
class Script {
public:
    explicit Script(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    bool Done() const {
        std::lock_guard lock(mutex_);
        return at_ >= bytes_.size();
    }
    std::uint8_t Byte() {
        std::lock_guard lock(mutex_);
        return at_ < bytes_.size() ? bytes_[at_++] : 0;
    }
    std::uint16_t Word() { return static_cast<std::uint16_t>(Byte() | Byte() << 8); }
    std::vector<std::uint8_t> Bytes(std::size_t count) {
        std::lock_guard lock(mutex_);
        count = std::min(count, bytes_.size() - at_);
        std::vector<std::uint8_t> taken(bytes_.begin() + at_, bytes_.begin() + at_ + count);
        at_ += count;
        return taken;
    }
    void Fill(std::span<std::uint8_t> data) {
        const auto taken = Bytes(data.size());
        std::copy(taken.begin(), taken.end(), data.begin());
    }

private:
    mutable std::mutex mutex_;
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

const std::vector<std::uint8_t> kBridgeDevice = {18, 1, 0x10, 0x01, 0, 0, 0, 64, 0x09, 0x12, 0x01, 0x00, 0, 1, 0, 0, 0, 1};
const std::vector<std::uint8_t> kBridgeConfiguration = {9, 2, 39, 0, 1, 1, 0, 0x80, 50, 9, 4, 0, 0, 3, 0xFF, 0, 0, 0,
                                                        7, 5, 0x01, 2, 64, 0, 0, 7, 5, 0x82, 2, 64, 0, 0,
                                                        7, 5, 0x83, 2, 64, 0, 0};

struct Setup {
    bool async = false;
    std::uint8_t sleepState = 3;
    std::vector<std::uint8_t> device = kBridgeDevice;
    std::vector<std::uint8_t> configuration = kBridgeConfiguration;
};

// A device whose every answer comes from the script.
class HostileDevice : public usb::UsbFunction {
public:
    HostileDevice(std::shared_ptr<Script> script, const Setup& setup) : script_(std::move(script)), setup_(setup) {}

    std::vector<std::uint8_t> DeviceDescriptor() const override { return setup_.device; }
    std::vector<std::uint8_t> ConfigurationDescriptor(std::uint8_t index) const override {
        return index == 0 ? setup_.configuration : std::vector<std::uint8_t>{};
    }
    TransferStatus SetConfiguration(std::uint8_t) override { return Status(script_->Byte()); }
    TransferResult Control(const usb::ControlSetup& setup, std::span<std::uint8_t> data) override {
        return Answer(setup.IsIn(), data);
    }
    TransferResult Bulk(std::uint8_t endpoint, std::span<std::uint8_t> data) override {
        return Answer((endpoint & 0x80) != 0, data);
    }
    bool Attached() const override { return !gone_; }

    void SetPower(std::uint8_t) override {}
    std::uint8_t SleepState() const override { return setup_.sleepState; }
    usb::PortStatus Port() const override { return {!gone_, !gone_ && portEnabled_}; }
    void ResetPort() override { portEnabled_ = true; }
    bool CompletesAsynchronously() const override { return setup_.async; }
    void OnDeparture(std::function<void()> departed) override {
        std::lock_guard lock(mutex_);
        departed_ = std::move(departed);
    }

    // Leaves the bus by itself, as a bridge whose cable is pulled does.
    void Leave() {
        gone_ = true;
        std::function<void()> departed;
        {
            std::lock_guard lock(mutex_);
            departed = departed_;
        }
        if (departed) departed();
    }

private:
    static TransferStatus Status(std::uint8_t verdict) {
        static const TransferStatus kStatuses[] = {TransferStatus::Completed, TransferStatus::Completed,
                                                   TransferStatus::Completed, TransferStatus::Stall,
                                                   TransferStatus::Timeout,   TransferStatus::NoDevice,
                                                   TransferStatus::Overflow,  TransferStatus::Error};
        return kStatuses[verdict & 7];
    }

    TransferResult Answer(bool in, std::span<std::uint8_t> data) {
        const std::uint8_t verdict = script_->Byte();
        std::size_t length = data.size();
        if (verdict & 0x80) length = length * script_->Byte() / 255;  // short
        if (verdict & 0x40) length = data.size() + 1 + script_->Byte();  // more than there is room for
        if (in) script_->Fill(data.first(std::min(length, data.size())));
        if (verdict & 0x08) portEnabled_ = false;
        return {Status(verdict), length};
    }

    std::shared_ptr<Script> script_;
    const Setup setup_;
    std::atomic<bool> gone_{false};
    std::atomic<bool> portEnabled_{true};
    std::mutex mutex_;
    std::function<void()> departed_;
};

Setup ReadSetup(Script& script) {
    Setup setup;
    const std::uint8_t flags = script.Byte();
    setup.async = flags & 1;
    setup.sleepState = static_cast<std::uint8_t>(2 + ((flags >> 1) & 3) % 3);
    if (flags & 8) {
        setup.device = script.Bytes(script.Byte() % 33);
        setup.configuration = script.Bytes(script.Word() % 1025);
    }
    return setup;
}

struct Plugged {
    usb::DeviceId id = 0;
    std::shared_ptr<HostileDevice> device;
};

class Session {
public:
    Session(std::shared_ptr<Script> script, Setup setup) : script_(std::move(script)), setup_(std::move(setup)) {}

    ~Session() {
        for (const auto file : files_) manager_.Close(file);
        for (const auto& plugged : devices_) manager_.Unplug(plugged.id);
    }

    void Run() {
        for (int step = 0; step < kOperationBudget && !script_->Done(); ++step) Step(script_->Byte());
    }

private:
    void Step(std::uint8_t operation) {
        switch (operation % 12) {
        case 0: Plug(); break;
        case 1: Take(devices_, [&](const Plugged& p) { manager_.Unplug(p.id); }); break;
        case 2: Pick(devices_, [&](const Plugged& p) { p.device->Leave(); }); break;
        case 3: Open(); break;
        case 4: Pick(files_, [&](usb::FileHandle file) { Read(file); }); break;
        case 5: Pick(files_, [&](usb::FileHandle file) { Write(file); }); break;
        case 6: Pick(files_, [&](usb::FileHandle file) { IoControl(file); }); break;
        case 7: Take(files_, [&](usb::FileHandle file) { manager_.Close(file); }); break;
        case 8: Pick(devices_, [&](const Plugged& p) { manager_.Eject(p.id); }); break;
        case 9: Pick(devices_, [&](const Plugged& p) { manager_.Restart(p.id); }); break;
        case 10: manager_.SystemPowerChange(static_cast<usb::SystemPower>(1 + script_->Byte() % 6)); break;
        case 11:
            for (const auto& bridge : manager_.Bridges()) manager_.Describe(bridge.location);
            break;
        }
    }

    template <typename T, typename F>
    void Pick(std::vector<T>& items, F&& use) {
        if (items.empty()) return;
        use(items[script_->Byte() % items.size()]);
    }
    template <typename T, typename F>
    void Take(std::vector<T>& items, F&& use) {
        if (items.empty()) return;
        const std::size_t at = script_->Byte() % items.size();
        const T item = items[at];
        items.erase(items.begin() + static_cast<std::ptrdiff_t>(at));
        use(item);
    }

    void Plug() {
        if (devices_.size() >= kDevices) return;
        auto device = std::make_shared<HostileDevice>(script_, setup_);
        const usb::DeviceId id = manager_.PlugEmulated(device, script_->Byte() & 1 ? "tavrin2" : "tavrin");
        devices_.push_back({id, std::move(device)});
    }

    void Open() {
        if (files_.size() >= kHandles) return;
        const auto bridges = manager_.Bridges();
        if (bridges.empty()) return;
        const auto& bridge = bridges[script_->Byte() % bridges.size()];
        if (const auto file = manager_.Open(bridge.interfacePath); file != usb::kInvalidFile) files_.push_back(file);
    }

    // Up to 128 KB, so that both the splitting and the refusal of what is
    // too long are reached.
    std::size_t Length() { return script_->Word() | static_cast<std::size_t>(script_->Byte() & 1) << 16; }

    void Read(usb::FileHandle file) {
        std::vector<std::uint8_t> buffer(Length());
        std::uint32_t moved = 0;
        if (usb::NtSuccess(manager_.Read(file, buffer, moved)) && moved > buffer.size()) fuzz::Broken("read past its buffer");
    }

    void Write(usb::FileHandle file) {
        std::vector<std::uint8_t> buffer(Length(), 0x5A);
        std::uint32_t moved = 0;
        if (usb::NtSuccess(manager_.Write(file, buffer, moved)) && moved > buffer.size()) fuzz::Broken("wrote past its data");
    }

    void IoControl(usb::FileHandle file) {
        static const std::uint32_t kCodes[] = {0x220000, 0x220004, 0x220008, 0x222000, 0x222004, 0x222008};
        const std::uint8_t which = script_->Byte();
        const std::uint32_t code = which < 0xF0 ? kCodes[which % std::size(kCodes)] : script_->Word() << 2 | 0x220000;
        const auto input = script_->Bytes(script_->Byte() % 40);
        std::vector<std::uint8_t> output(script_->Word() % 2048);
        std::uint32_t returned = 0;
        if (usb::NtSuccess(manager_.DeviceIoControl(file, code, input, output, returned)) && returned > output.size())
            fuzz::Broken("I/O control returned more than its buffer");
    }

    usb::DeviceManager& manager_ = usb::DeviceManager::Instance();
    std::shared_ptr<Script> script_;
    const Setup setup_;
    std::vector<Plugged> devices_;
    std::vector<usb::FileHandle> files_;
};

}  // namespace
}  // namespace murmex

namespace {

// A session on one bridge: plug, open, read the status block and 1024
// bytes, a vendor request, close, eject; every answer full and successful.
std::vector<std::uint8_t> SessionSeed(std::uint8_t flags, std::uint8_t driver) {
    std::vector<std::uint8_t> seed = {flags};
    auto add = [&](std::initializer_list<std::uint8_t> bytes) { seed.insert(seed.end(), bytes); };
    auto zeros = [&](std::size_t count) { seed.insert(seed.end(), count, 0); };
    add({0, driver, 0});   // plug; its configuration accepted
    add({3, 0});           // open the first bridge listed
    add({4, 0, 8, 0, 0, 0});
    zeros(8);              // the 8-byte status block
    add({4, 0, 0x00, 0x04, 0, 0});
    zeros(1024);           // a 1024-byte read
    add({6, 0, 4, 26, 3, 0, 0, 0, 0, 0, 8, 0, 1});
    zeros(17);             // the vendor request record: request 3, 8 bytes back
    add({0x00, 0x02, 0});
    zeros(8);
    add({7, 0, 8, 0, 0});  // close, eject
    return seed;
}

void WriteSeeds(const std::string& folder) {
    murmex::fuzz::WriteSeed(folder, "tavrin-session", SessionSeed(0x00, 0));
    murmex::fuzz::WriteSeed(folder, "tavrin2-async-session", SessionSeed(0x01, 1));
    // The bridge's descriptors with the configuration's total length
    // claiming far more than there is.
    auto hostile = SessionSeed(0x09, 1);
    std::vector<std::uint8_t> descriptors = {18};
    descriptors.insert(descriptors.end(), murmex::kBridgeDevice.begin(), murmex::kBridgeDevice.end());
    descriptors.insert(descriptors.end(), {39, 0});
    descriptors.insert(descriptors.end(), murmex::kBridgeConfiguration.begin(), murmex::kBridgeConfiguration.end());
    descriptors[1 + 18 + 2 + 2] = 0xFF;
    descriptors[1 + 18 + 2 + 3] = 0xFF;
    hostile.insert(hostile.begin() + 1, descriptors.begin(), descriptors.end());
    murmex::fuzz::WriteSeed(folder, "hostile-descriptors", hostile);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return murmex::fuzz::WriteSeedsWhenAsked(WriteSeeds); }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto script = std::make_shared<murmex::Script>(std::span(data, size));
    murmex::Setup setup = murmex::ReadSetup(*script);
    std::weak_ptr<murmex::Script> left = script;
    {
        murmex::Session session(script, std::move(setup));
        session.Run();
    }
    script.reset();
    // Every device has left the stack: nothing holds what answered for it
    // (once a departure the manager's thread is still handling is done).
    for (int wait = 0; wait < 2000 && !left.expired(); ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!left.expired()) murmex::fuzz::Broken("a device outlived its removal");
    return 0;
}
