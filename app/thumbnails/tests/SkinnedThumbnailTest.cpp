// The thumbnail painter with a skin that has the thumbnail rectangles: the selected frame
// reaching below the cell, the picture frame around a full-size selected picture and a
// narrower, centred unselected one, and the framed caption box.
#include "app/thumbnails/CustomItemView.h"
#include "app/thumbnails/ThumbnailDraw.h"
#include "app/thumbnails/tests/ThumbTestSupport.h"
#include "itemview/UcpContainer.h"

#include <filesystem>
#include <fstream>
#include <memory>

#include "itemview/UcpSkinData.h"
#include "platform/skin/SkinData.h"

namespace fs = std::filesystem;

namespace {

// Picture 90 x 30: "Thumb.Selected.Solid" magenta (border 5), "Thumb.Normal.Solid" dark grey
// (border 2), "Caption.Normal.Solid" yellow (border 3).
fs::path MakeSkin() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const fs::path dir =
        fs::temp_directory_path() / ("folioport_appthumb_skin_" + std::string(info->name()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    QImage pic(90, 30, QImage::Format_RGB32);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 90; ++x)
            pic.setPixel(x, y,
                         x < 30   ? qRgb(255, 0, 255)
                         : x < 60 ? qRgb(64, 64, 64)
                                  : qRgb(255, 255, 0));
    pic.save(QString::fromStdString((dir / "pic0.png").string()));
    std::ofstream(dir / "skin.ini")
        << "[PICTURES]\ncount=1\n0=pic0.png\n\n"
           "[SKINCONTROLS]\ncount=1\n0=UcpItemView:ucpskindata\n\n"
           "[UcpItemView]\npictureindex=0\n"
           "RectNames=Thumb.Selected.Solid Thumb.Normal.Solid Caption.Normal.Solid\n"
           "Thumb.Selected.Solid=0,0,30,30\nThumb.Selected.Solid.Client=5,5,25,25\n"
           "Thumb.Normal.Solid=30,0,60,30\nThumb.Normal.Solid.Client=2,2,28,28\n"
           "Caption.Normal.Solid=60,0,90,30\nCaption.Normal.Solid.Client=3,3,27,27\n";
    return dir;
}

bool Is(QRgb p, int r, int g, int b) {
    return std::abs(qRed(p) - r) < 24 && std::abs(qGreen(p) - g) < 24 &&
           std::abs(qBlue(p) - b) < 24;
}

TEST(SkinnedThumbnails, TheSkinsFramesSitWhereThePainterPutsThem) {
    RegisterUcpSkinData();
    const fs::path dir = MakeSkin();
    TspSkinData skin(nullptr);
    skin.LoadFromFolder(dir.string());

    auto form = std::make_unique<TForm>(nullptr);
    form->SetBounds(0, 0, 540, 500);
    auto* container = new UcpContainer(form.get());
    container->SetParent(form.get());
    container->SetBounds(0, 0, 520, 480);
    auto* view = new UcpWrappedLineView(form.get());
    auto* collection = new UcpStandardListCollection(form.get());
    CCustomItemView painter;
    painter.SetSkinDataName("UcpItemView");
    AppThumbnails::SetupGrid(container, view, collection, &painter);
    // The skin reaches the painter through the container, as the program's skin walk does.
    container->SetSkinData(&skin);
    ASSERT_NE(painter.SkinPainter()->Record(), nullptr);
    AppThumbnails::CentreGrid(container, view);
    for (int i = 0; i < 2; ++i) {
        auto* item = new UcpStandardListItem(std::to_string(i + 1));
        auto* holder = new UcpBitmapContainer();
        std::unique_ptr<TBitmap> red(thumbtest::SolidBitmap(128, 182, 0x0000FF));
        holder->Bitmap()->Assign(red.get());
        item->SetGraphicContainer(holder);
        holder->Release();
        collection->Add(item);
    }
    view->GetSelectedItems()->Select(0);
    form->Show();
    const QImage shot = thumbtest::Grab(container);

    // Selected cell (10,0)-(170,220), its thumb area the top 200 pixels: the selected frame,
    // 8 pixels past the cell's bottom.
    EXPECT_TRUE(Is(shot.pixel(12, 2), 255, 0, 255));
    EXPECT_TRUE(Is(shot.pixel(12, 225), 255, 0, 255));
    // Its picture frame sits centred in the thumb area less half the selected border.
    EXPECT_TRUE(Is(shot.pixel(20, 100), 255, 0, 255));
    EXPECT_TRUE(Is(shot.pixel(25, 100), 64, 64, 64));
    EXPECT_TRUE(Is(shot.pixel(90, 100), 255, 0, 0));

    // Unselected cell (180,0)-(340,220): no selected frame; a 120 x 170 picture centred.
    EXPECT_TRUE(Is(shot.pixel(182, 2), 127, 127, 127));
    EXPECT_TRUE(Is(shot.pixel(182, 225), 127, 127, 127));
    EXPECT_TRUE(Is(shot.pixel(190, 100), 127, 127, 127));
    EXPECT_TRUE(Is(shot.pixel(199, 100), 64, 64, 64));
    EXPECT_TRUE(Is(shot.pixel(201, 100), 255, 0, 0));
    EXPECT_TRUE(Is(shot.pixel(319, 100), 255, 0, 0));
    EXPECT_TRUE(Is(shot.pixel(321, 100), 64, 64, 64));
    EXPECT_TRUE(Is(shot.pixel(323, 100), 127, 127, 127));

    // The caption boxes, 36 x 24, centred in the 20-pixel caption strips.
    EXPECT_TRUE(Is(shot.pixel(73, 210), 255, 255, 0));
    EXPECT_TRUE(Is(shot.pixel(243, 210), 255, 255, 0));
    EXPECT_TRUE(Is(shot.pixel(70, 215), 255, 0, 255)); // left of the box: the selected frame
    EXPECT_TRUE(Is(shot.pixel(240, 215), 127, 127, 127));

    container->SetItemView(nullptr);
    form.reset();
    fs::remove_all(dir);
}

} // namespace
