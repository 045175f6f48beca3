// The emulated recorder's option string, and what it needs to start.
#include <gtest/gtest.h>

#include <stdexcept>

#include "LptOptions.h"
#include "LptRecorder.h"

namespace murmex::lptrecorder {
namespace {

// Options follow the image name, and "flip" may repeat, collecting into a set. With only the image
// given, port is 0x378, absent is off, there is no stall and the access time is 1000 ns.
TEST(LptOptions, ReadsEveryOption) {
    const LptOptions options =
        ParseLptOptions("card.tmf,port=0x278,absent,stall=7,flip=3,flip=9,slow=250,access-ns=1875,log=/tmp/l");
    EXPECT_EQ(options.image, "card.tmf");
    EXPECT_EQ(options.port, 0x278);
    EXPECT_TRUE(options.absent);
    EXPECT_EQ(options.stall, 7u);
    EXPECT_EQ(options.flips, (std::set<std::uint64_t>{3, 9}));
    EXPECT_EQ(options.slowUs, 250u);
    EXPECT_EQ(options.accessNs, 1875u);
    EXPECT_EQ(options.log, "/tmp/l");

    const LptOptions plain = ParseLptOptions("card.tmf");
    EXPECT_EQ(plain.port, 0x378);
    EXPECT_FALSE(plain.absent);
    EXPECT_FALSE(plain.stall);
    EXPECT_EQ(plain.accessNs, 1000u);
}

TEST(LptOptions, RefusesWhatItCannotRead) {
    // Refused: empty text, no image, port 0 or above 16 bits, empty or non-numeric values, a
    // negative flip, unknown keys, a value on a flag, out-of-range slow or access-ns, an empty log
    // and a trailing comma.
    for (const char* text : {"", ",absent", "c.tmf,port=0", "c.tmf,port=0x10000", "c.tmf,stall=x", "c.tmf,stall=",
                             "c.tmf,flip=-1", "c.tmf,bogus", "c.tmf,absent=1", "c.tmf,slow=2000000000",
                             "c.tmf,access-ns=99999999999", "c.tmf,log=", "c.tmf,"}) {
        EXPECT_THROW(ParseLptOptions(text), std::invalid_argument) << text;
    }
}

// The recorder throws runtime_error when its image cannot be opened, unless "absent" is given.
TEST(LptOptions, ARecorderNeedsItsImageUnlessAbsent) {
    EXPECT_THROW(LptRecorder(ParseLptOptions("/nonexistent/card.tmf")), std::runtime_error);
    EXPECT_NO_THROW(LptRecorder(ParseLptOptions("/nonexistent/card.tmf,absent")));
}

}  // namespace
}  // namespace murmex::lptrecorder
