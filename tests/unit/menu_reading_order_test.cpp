// Whether right-order items are sized: asked of the prefix's real menus, as the program asks.
#include <gtest/gtest.h>

#include "frame/menu_reading_order.h"

TEST(MenuReadingOrder, RightOrderTypeGivenAsTheProgramGivesItIsProbed)
{
    // Wine takes the right-order bit of an item for its own and lays the item out without its text: there the
    // popup's right-to-left items are right-justified only and keep their height.
    EXPECT_FALSE(SystemSizesRightOrderItems());
    EXPECT_EQ(RightToLeftItemType(), static_cast<UINT>(MFT_RIGHTJUSTIFY));
}
