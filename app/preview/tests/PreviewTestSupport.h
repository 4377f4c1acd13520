// The application, the program's language texts, a host form for the preview and a page
// source whose pages are plain colours.
#pragma once

#include "app/documents/DocumentList.h"
#include "app/documents/FormatCodes.h"
#include "app/preparation/ApplicationFlags.h"
#include "app/preparation/tests/PrepareTestSupport.h"
#include "app/preview/FramePreview.h"
#include "app/preview/ImageView5.h"
#include "app/tests/AppTestSupport.h"

#include <QImage>
#include <QWidget>

namespace prevtest {

inline ::testing::Environment* const kLangEnv =
    ::testing::AddGlobalTestEnvironment(new apptest::LangEnvironment);

// A host form with the preview, set up as the main window does at its first show.
struct Host {
    Host() {
        form = new TForm(Application);
        form->SetBounds(0, 0, 900, 700);
        preview = new TFrameDocumentPreview(form);
        preview->SetParent(form);
        form->Show();
        Application->ProcessMessages();
        preview->InitImageView();
        preview->Bindings.PostNotify = [this](UINT m, WPARAM w, LPARAM l) {
            posted.push_back({'P', m, w, l});
        };
        Application->ProcessMessages();
    }
    ~Host() {
        preview->ReleaseDocument();
        preview->Shutdown();
        delete form;
    }
    // Delivers the posted notices to the preview, as the message queue would.
    void Deliver() {
        auto pending = std::move(posted);
        posted.clear();
        for (const auto& m : pending)
            preview->Perform(m.msg, m.w, m.l);
    }
    // The colour in the middle of the page view as painted.
    QRgb CentrePixel() {
        Application->ProcessMessages();
        QImage img = preview->ImageView->Peer()->grab().toImage();
        return img.pixel(img.width() / 2, img.height() / 2);
    }
    TForm* form;
    TFrameDocumentPreview* preview;
    std::vector<preptest::Msg> posted;
};

inline QRgb PageColour(int page) {
    static const QRgb colours[] = {qRgb(220, 0, 0),   qRgb(0, 200, 0),   qRgb(0, 0, 230),
                                   qRgb(230, 230, 0), qRgb(0, 210, 210), qRgb(200, 0, 200)};
    return colours[page % 6];
}

} // namespace prevtest
