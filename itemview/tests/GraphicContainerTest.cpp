/*
 * Checks the reference counting of the graphic containers and the lifetime of the picture inside
 * them. AddRef and Release return the new count, and the picture stays usable until the count
 * reaches 0.
 */
#include <gtest/gtest.h>

#include "itemview/UcpPngContainer.h"
#include "itemview/tests/ItemViewTestEnv.h"

TEST(GraphicContainer, CountsReferencesAndTheLastReleaseFreesIt) {
    UcpGraphicContainer* fresh = new UcpBitmapContainer;
    // Creation already counts as one reference, so the creator owes one Release without a matching
    // AddRef.
    EXPECT_EQ(fresh->RefCount(), 1);
    EXPECT_EQ(fresh->Release(), 0); // freed (LeakSanitizer would say otherwise)

    auto* shared = new UcpBitmapContainer;
    EXPECT_EQ(shared->AddRef(), 2);
    EXPECT_EQ(shared->AddRef(), 3);
    EXPECT_EQ(shared->Release(), 2);
    EXPECT_EQ(shared->Release(), 1);
    EXPECT_EQ(shared->Release(), 0);
}

TEST(GraphicContainer, EachHolderStartsWithAnEmptyPictureThatLivesWithIt) {
    auto* bitmap = new UcpBitmapContainer;
    ASSERT_NE(bitmap->GetGraphic(), nullptr);
    EXPECT_EQ(bitmap->GetGraphic(), bitmap->Bitmap());
    EXPECT_TRUE(bitmap->GetGraphic()->Empty());
    // Two items share the picture; drawing into it is seen through both.
    bitmap->AddRef();
    bitmap->Bitmap()->SetSize(8, 4);
    EXPECT_EQ(bitmap->GetGraphic()->Width(), 8);
    bitmap->Release();
    // The count went from 2 to 1, so the picture still has its 8 by 4 size.
    EXPECT_EQ(bitmap->GetGraphic()->Height(), 4);
    bitmap->Release();

    auto* png = new UcpPngContainer;
    ASSERT_NE(png->GetGraphic(), nullptr);
    EXPECT_EQ(png->GetGraphic(), png->Png());
    EXPECT_TRUE(png->GetGraphic()->Empty());
    EXPECT_EQ(png->GetGraphic()->Width(), 0);
    EXPECT_EQ(png->GetGraphic()->Height(), 0);
    png->Release();
}
