// Port registers by I/O address: the port driver's device names and command
// lists, the ppdev calls a register access becomes, finding the ppdev
// device of a base, and the virtual clock of an emulated port.
#include <gtest/gtest.h>

#include <linux/ioctl.h>
#include <linux/ppdev.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "PluggedRecorder.h"
#include "PortClock.h"
#include "PortDriver.h"
#include "Ports.h"
#include "PpdevPort.h"

namespace murmex::port {
namespace {

// Each good name gives its range's base and length read as hex; 0xFFFC with length 4 ends exactly
// at 0xFFFF, the top of the 16-bit I/O space.
TEST(PortDriverDevice, NamesARange) {
    struct Case {
        const char* name;
        std::uint32_t base, length;
    };
    const Case good[] = {
        {"\\\\.\\VEXIo\\isa\\io378,4\\override", 0x378, 4},
        {"\\\\.\\VEXIo\\isa\\io778,4\\override", 0x778, 4},
        {"\\\\.\\VEXIo\\isa\\iofffc,4\\override", 0xFFFC, 4},
    };
    for (const Case& c : good) {
        const auto range = ParseDriverDevice(c.name);
        ASSERT_TRUE(range) << c.name;
        EXPECT_EQ(range->base, c.base);
        EXPECT_EQ(range->length, c.length);
    }
    // Refused in turn: an empty name, no length, a base that is not hex, a zero length, text after
    // override, a base past 16 bits, a range running past 0xFFFF (0xFFFE + 4), another device
    // prefix and an empty base.
    for (const char* bad : {"", "\\\\.\\VEXIo\\isa\\io378\\override", "\\\\.\\VEXIo\\isa\\iozz,4\\override",
                            "\\\\.\\VEXIo\\isa\\io378,0\\override", "\\\\.\\VEXIo\\isa\\io378,4\\overrides",
                            "\\\\.\\VEXIo\\isa\\io10000,4\\override", "\\\\.\\VEXIo\\isa\\iofffe,4\\override",
                            "\\\\.\\Other\\isa\\io378,4\\override", "\\\\.\\VEXIo\\isa\\io,4\\override"}) {
        EXPECT_FALSE(ParseDriverDevice(bad)) << bad;
    }
}

// Each parportN directory gets a base-addr file whose first field is the base in decimal, so 888
// is 0x378 and 632 is 0x278, while the third file holds no number at all.
TEST(ParportDevice, IsFoundByItsBaseAddress) {
    const std::filesystem::path proc = std::filesystem::path(::testing::TempDir()) / "parport-proc";
    // Cleared first so files left by an earlier run cannot add or change entries.
    std::filesystem::remove_all(proc);
    for (auto [n, text] : {std::pair{0, "888\t1912\n"}, std::pair{1, "632\t-1\n"}, std::pair{2, "junk\n"}}) {
        std::filesystem::create_directories(proc / ("parport" + std::to_string(n)));
        std::ofstream(proc / ("parport" + std::to_string(n)) / "base-addr") << text;
    }
    EXPECT_EQ(FindParportDevice(0x378, proc.string()), "/dev/parport0");
    EXPECT_EQ(FindParportDevice(0x278, proc.string()), "/dev/parport1");
    // 0x3BC (956) is in no file, and the junk file must not match it either, so the lookup yields
    // an empty path.
    EXPECT_EQ(FindParportDevice(0x3BC, proc.string()), "");
    std::filesystem::remove_all(proc);
}

// The kernel's side of the ppdev calls, as far as these tests need it.
struct KernelCalls {
    // One entry per request, in call order: the request and the byte or direction it carried, or 0
    // for requests whose argument the tests do not check.
    std::vector<std::pair<unsigned long, int>> calls;
    bool refuseClaim = false;
    int operator()(int, unsigned long request, void* argument) {
        // A refused claim returns -1 before anything is recorded, so the calls list stays empty.
        if (request == PPCLAIM && refuseClaim) return -1;
        int value = 0;
        if (request == PPWDATA || request == PPWCONTROL) value = *static_cast<unsigned char*>(argument);
        if (request == PPDATADIR) value = *static_cast<int*>(argument);
        // Status reads are answered with 0x47 so the test can see that value come back through
        // Read(1).
        if (request == PPRSTATUS) *static_cast<unsigned char*>(argument) = 0x47;
        calls.emplace_back(request, value);
        return 0;
    }
};

TEST(PpdevPort, RegistersBecomeTheirCalls) {
    auto kernel = std::make_shared<KernelCalls>();
    // Claim is given an fd and a callable used for each ppdev request; the lambda holds the
    // shared_ptr so the recorded calls outlive the port, and KernelCalls never looks at fd -1.
    auto port = PpdevPort::Claim(-1, [kernel](int fd, unsigned long r, void* a) { return (*kernel)(fd, r, a); });
    ASSERT_TRUE(port);
    port->Write(0, 0x29);
    port->Write(2, 0xDC);  // four line bits, data lines driven
    port->Write(2, 0xD4);  // the direction is told only when it changes
    port->Write(2, 0x24);  // data lines turned round
    port->Write(3, 0x20);  // no ppdev call for register 3
    port->Write(1, 0x00);  // nor for the status register
    port->Write(0x402, 0x34);
    EXPECT_EQ(port->Read(1), 0x47);
    EXPECT_EQ(port->Read(0x402), 0x34);  // as the claim left it
    // Traced: 0xDC keeps only its low four bits as 0x0C and, with bit 0x20 clear, first sets
    // direction 0; 0xD4 gives 0x04 with no direction call; 0x24 has bit 0x20 set, so direction 1
    // comes before its 0x04; registers 3, 1 and 0x402 add no call.
    const std::vector<std::pair<unsigned long, int>> expected{
        {PPCLAIM, 0},   {PPWDATA, 0x29},   {PPDATADIR, 0}, {PPWCONTROL, 0x0C}, {PPWCONTROL, 0x04},
        {PPDATADIR, 1}, {PPWCONTROL, 0x04}, {PPRSTATUS, 0},
    };
    EXPECT_EQ(kernel->calls, expected);
    // Destroying the port releases the claim, so PPRELEASE is the last call recorded.
    port.reset();
    EXPECT_EQ(kernel->calls.back().first, static_cast<unsigned long>(PPRELEASE));

    auto refusing = std::make_shared<KernelCalls>();
    refusing->refuseClaim = true;
    // When PPCLAIM fails, Claim returns an empty result rather than a port.
    EXPECT_FALSE(PpdevPort::Claim(-1, [refusing](int fd, unsigned long r, void* a) { return (*refusing)(fd, r, a); }));
}

// Every test here runs with the recorder plugged, and access-ns=1500 makes each port access
// advance its clock by 1500 ns.
class EmulatedPort : public ::testing::Test {
protected:
    lptrecorder::PluggedRecorder plugged_{lptrecorder::ParseLptOptions("none,absent,access-ns=1500")};
};

TEST_F(EmulatedPort, DriverCommandListsRunInOrder) {
    PortDriverHandle base;
    ASSERT_TRUE(base.Open("\\\\.\\VEXIo\\isa\\io378,4\\override"));
    // Opcode 3 writes a value at an offset in the range and opcode 4 reads one: write 0x2C to
    // data, read data, read status, write 0x24, read data.
    const std::vector<std::uint8_t> commands{3, 0, 0x2C, 4, 0, 4, 1, 3, 0, 0x24, 4, 0};
    // Filled with 0xEE so bytes the driver does not write stay recognisable.
    std::vector<std::uint8_t> out(8, 0xEE);
    std::uint32_t returned = 0;
    ASSERT_TRUE(base.Control(kPortDriverControl, commands, out, returned));
    // Seven bytes come back: out[0] is 3, as many as the read commands, and the three values read
    // follow at out[4] to out[6] in command order.
    EXPECT_EQ(returned, 7u);
    EXPECT_EQ(out[0], 3);
    EXPECT_EQ(out[4], 0x2C);
    EXPECT_EQ(out[5] & 0x40, 0x40);  // the idle line
    EXPECT_EQ(out[6], 0x24);

    // The extended range reaches the same port's extended control register.
    PortDriverHandle extended;
    ASSERT_TRUE(extended.Open("\\\\.\\VEXIo\\isa\\io778,4\\override"));
    // 0x778 + 2 is 0x77A, which is 0x378 + 0x402.
    ASSERT_TRUE(extended.Control(kPortDriverControl, std::vector<std::uint8_t>{4, 2}, out, returned));
    EXPECT_EQ(out[4], 0x34);

    PortDriverHandle elsewhere;
    // No emulated port sits at 0x278, so Open fails and Control on the unopened handle fails as
    // well.
    EXPECT_FALSE(elsewhere.Open("\\\\.\\VEXIo\\isa\\io278,4\\override"));
    EXPECT_FALSE(elsewhere.Control(kPortDriverControl, commands, out, returned));
}

TEST_F(EmulatedPort, DriverRefusesBrokenCommandLists) {
    PortDriverHandle base;
    ASSERT_TRUE(base.Open("\\\\.\\VEXIo\\isa\\io378,4\\override"));
    struct Case {
        std::uint32_t code;
        std::vector<std::uint8_t> commands;
        std::size_t outBytes;
    };
    // In the last two cases, offset 4 is one past a 4-byte range, and a 4-byte reply holds the
    // leading four bytes but leaves no room for a read value.
    const Case cases[] = {
        {0x222000, {4, 1}, 8},    // another control code
        {kPortDriverControl, {5, 0, 0}, 8},  // no such command
        {kPortDriverControl, {3, 0}, 8},     // cut short
        {kPortDriverControl, {4, 4}, 8},     // outside the 4-byte range
        {kPortDriverControl, {4, 1}, 4},     // no room for the value
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> out(c.outBytes);
        // Preset to 99 so the check below shows that a refused list sets it to 0.
        std::uint32_t returned = 99;
        EXPECT_FALSE(base.Control(c.code, c.commands, out, returned)) << c.commands.size();
        EXPECT_EQ(returned, 0u);
    }
}

TEST_F(EmulatedPort, TimeMovesWithAccessesAndWaits) {
    PortClock& clock = CurrentClock();
    EXPECT_EQ(&clock, &plugged_.Recorder());
    const std::uint64_t start = clock.NowNs();
    Ports::Instance().Out(0x378, 0x2C);
    Ports::Instance().In(0x379);
    // Two accesses at 1500 ns each make 3000 ns; the wait then adds 100000 microseconds, or
    // 100,000,000 ns, giving 100,003,000.
    EXPECT_EQ(clock.NowNs() - start, 3000u);
    WaitMicroseconds(100000);
    EXPECT_EQ(clock.NowNs() - start, 100'003'000u);
}

}  // namespace
}  // namespace murmex::port
