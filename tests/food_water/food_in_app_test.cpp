// The food/water tab inside the main window: built on its page, asked before fishing starts,
// stopped by the update button and closed with the window.
#include "fishing/fishing_text.h"
#include "food_water/food_panel.h"
#include "main_window/app_fixture.h"

namespace {

TEST_F(AppTest, TheFoodTabLivesOnItsPageAndKeepsFishingWaitingForAnItemUse) {
    main_window::App& a = make();
    ASSERT_TRUE(a.food);
    food_water::FoodPanel& food = *a.food;
    // Its frames close the page, body first, below the overlays' rows.
    const auto children = in->call({"pack", "slaves", a.pages[1]->inner().path()}).to_list();
    ASSERT_GE(children.size(), 2u);
    EXPECT_EQ(children[children.size() - 2].str(), food.body.path());
    EXPECT_EQ(children.back().str(), food.live.path());
    EXPECT_TRUE(food.preview.get());
    EXPECT_FALSE(food.running);

    // While an item use plays out, fishing does not start.
    os.add_window(7, 4242, {0, 0, 1920, 1080});
    os.set_foreground(7);
    a.fishing->lock_roi.set(true);
    food.control.block_until = clock.monotonic() + 15;
    a.fishing->run().start();
    EXPECT_EQ(a.fishing->status.get(), fishing::FOOD_BLOCKS_TEXT);
    EXPECT_EQ(a.fishing->run().state().start_at, 0.0);
    clock.advance(15);  // at the instant the block ends, fishing may start
    a.fishing->run().start();
    EXPECT_NE(a.fishing->run().state().start_at, 0.0) << a.fishing->status.get();
    a.fishing->run().stop();
    food.held = 47;  // a held item key blocks too
    a.fishing->run().start();
    EXPECT_EQ(a.fishing->status.get(), fishing::FOOD_BLOCKS_TEXT);

    // The update button stops the watch first, letting go of its key.
    food.start_at = clock.monotonic() + 3;
    a.update_app();
    EXPECT_EQ(food.start_at, 0.0);
    EXPECT_FALSE(food.held);
    EXPECT_FALSE(os.held(47));
    EXPECT_EQ(food.status.get(), food_water::STOPPED_TEXT);

    // Closing the window closes the tab for good.
    a.close();
    EXPECT_TRUE(food.closed);
}

}  // namespace
