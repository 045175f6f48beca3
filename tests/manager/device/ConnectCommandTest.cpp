// The connect command on card images: what it reports for each way a
// connect can end, and that a failed mount leaves the device closed.
#include <gtest/gtest.h>

#include <vector>

#include "CardFormatter.h"
#include "CardImages.h"
#include "ConnectCommand.h"
#include "VariantTable.h"

namespace murmex {
namespace {

struct Boxes : DeviceMessages, TwoModeQuestion {
    void ShowDeviceMessage(const std::string& caption, const std::string& text) override {
        shown.push_back(caption + ": " + text);
    }
    bool HasTwoRecordModes() override { return true; }
    std::vector<std::string> shown;
};

class ConnectImage : public ::testing::Test {
protected:
    ConnectImage() { device_.SetCardImageMode(true); }
    ConnectOutcome Connect(const std::optional<std::string>& path) {
        return ConnectRecorder(device_, recorder_, "", path, boxes_, boxes_);
    }

    CCardDevice device_;
    CRecorder recorder_;
    Boxes boxes_;
};

TEST_F(ConnectImage, AFormattedImageMounts) {
    const VariantDescriptor& v = *FindVariant(0xFF000021);
    test::TempCardImage image(v.ImageBytes());
    ASSERT_TRUE(device_.ConnectImage(image.Path()));
    ASSERT_TRUE(FormatCard(device_, v, {}).empty());

    const ConnectOutcome outcome = Connect(image.Path());
    EXPECT_TRUE(outcome.connected);
    EXPECT_EQ(outcome.message, "");
    EXPECT_EQ(recorder_.Store().GetVariantCode(), v.code);
    EXPECT_TRUE(boxes_.shown.empty());
}

TEST_F(ConnectImage, FailuresSayWhyAndACancelledChoiceSaysNothing) {
    test::TempCardImage erased(4u << 20);         // no layout on it
    test::TempCardImage small((4u << 20) - 1);     // below the smallest card
    test::TempCardImage padded(5u << 20);          // between two cards' sizes
    struct Case {
        const char* what;
        std::optional<std::string> path;
        std::string message;
    };
    const Case cases[] = {
        {"cancelled", std::nullopt, ""},
        {"too small", small.Path(), "Card image " + small.Path() + " is smaller than 4 MB."},
        {"not a card's size", padded.Path(),
         "Card image " + padded.Path() + ": 5242880 bytes is not the size of a card (4, 8, 16 or 32 MB)."},
        {"unknown layout", erased.Path(), "Unknown version\nFlash memory data recognition failed."},
    };
    for (const Case& c : cases) {
        const ConnectOutcome outcome = Connect(c.path);
        EXPECT_FALSE(outcome.connected) << c.what;
        EXPECT_EQ(outcome.message, c.message) << c.what;
    }
    EXPECT_TRUE(boxes_.shown.empty());
    // The failed mount closed the 4 MB image again: the geometry is back to
    // the default instead of 16 pages in 512 blocks.
    EXPECT_EQ(device_.ImageBlockCount(), 1024u);
    EXPECT_EQ(device_.ImagePagesPerBlock(), 32u);
}

}  // namespace
}  // namespace murmex
