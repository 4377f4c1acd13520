// The host window on the offscreen platform: the same drags and pixel checks as under Xvfb.
#include "components/timelinectl/tests/TimelineHost.h"
#include "components/trimbar/tests/TrimTestKit.h"

TEST(TimelineHostWindow, DragsAClipAnEdgeAMarkerAndTheTrimThumb) {
    TimelineHost host;
    EXPECT_EQ(host.DragAll(), "");
    const QImage shot = host.form->Peer()->grab().toImage();
    EXPECT_EQ(host.CheckPicture(shot, 0, 0), "");
}
