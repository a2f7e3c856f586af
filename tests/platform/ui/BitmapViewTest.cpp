#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/BitmapView.h"

namespace platform::ui {
namespace {

TEST(BitmapView, TakesRowsWithTheirStrideAndCountsItsPictures) {
    BitmapView view;
    const uint64_t empty = view.generation();
    // Two rows of one pixel, eight bytes apart; the padding is not part of the picture.
    const std::vector<uint8_t> rows = {1, 2, 3, 4, 99, 99, 99, 99, 5, 6, 7, 0};
    view.setPixels(rows.data(), 1, 2, 8);
    EXPECT_EQ(view.pixels(), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 0}));
    EXPECT_EQ(view.pixelWidth(), 1);
    EXPECT_EQ(view.pixelHeight(), 2);
    EXPECT_GT(view.generation(), empty);

    // A source whose alpha means nothing comes out opaque.
    const uint64_t first = view.generation();
    view.setPixels(rows.data(), 1, 2, 8, true);
    EXPECT_EQ(view.pixels(), (std::vector<uint8_t>{1, 2, 3, 255, 5, 6, 7, 255}));
    EXPECT_GT(view.generation(), first);

    // What cannot be a picture empties the view.
    for (const auto& [data, width, height, stride] :
         {std::tuple{rows.data(), 2, 2, std::size_t{4}}, std::tuple{rows.data(), 0, 2, std::size_t{8}},
          std::tuple{static_cast<const uint8_t*>(nullptr), 1, 1, std::size_t{4}}}) {
        view.setPixels(rows.data(), 1, 1, 4);
        view.setPixels(data, width, height, stride);
        EXPECT_TRUE(view.pixels().empty());
        EXPECT_EQ(view.pixelWidth(), 0);
    }
}

}  // namespace
}  // namespace platform::ui
