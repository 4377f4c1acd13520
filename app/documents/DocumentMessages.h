// Window messages about documents, and the routes by which they reach the main window and
// the preview.
#pragma once

#include "platform/vcl/Messages.h"

// Word parameter: the document id unless said otherwise.
inline constexpr UINT WM_PAGEPARSED = 1125;      // long: page-parse progress
inline constexpr UINT WM_FIRSTPAGEREADY = 1126;  // long: page count - 1
inline constexpr UINT WM_DRAWTHUMBNAIL = 1127;   // word: page count; long: page index
inline constexpr UINT WM_NEXTPAGE = 1128;        // long: 0
inline constexpr UINT WM_PREVPAGE = 1129;        // long: vertical position in percent
inline constexpr UINT WM_PARSEPROGRESS = 1135;   // long: 0..1,000,000
inline constexpr UINT WM_PARSECOMPLETE = 1136;   // long: page count - 1
inline constexpr UINT WM_PREPAREERROR = 1137;    // long: error code
inline constexpr UINT WM_CONVERTPROGRESS = 1138; // long: 0..1,000,000
inline constexpr UINT WM_REDRAWPAGE = 1145;      // word: kRedrawWatermark or any other
inline constexpr UINT WM_TABCHANGED = 1146;      // deferred-event kind only
inline constexpr UINT WM_DOCSTATECHANGED = 1147; // long: MakeDocStateParam(kind, phase)
inline constexpr UINT WM_DROPPEDFILES = 1148;    // event-timer tags only
inline constexpr UINT WM_STARTUPTASKS = 1149;
inline constexpr UINT WM_CONVERTCOMPLETE = 1151; // word 0, long 0
inline constexpr UINT WM_RUNADDFILES = 1153;
inline constexpr UINT WM_DEFERREDEVENT = 1154;

// Word parameter of WM_REDRAWPAGE when the watermark settings changed.
inline constexpr WPARAM kRedrawWatermark = static_cast<WPARAM>(-242);

// Kinds and phases of WM_DOCSTATECHANGED.
enum TDocStateKind : WORD {
    dskFromRecord = 0, // with phase 0: read the state from the record's bits
    dskPreparing = 2,
    dskError = 4,
    dskOpening = 7,
    dskPrinting = 8,
    dskConverting = 10,
    dskQueued = 11,
};
inline constexpr WORD kPhaseEnd = 0, kPhaseStart = 1, kPhaseOpening = 0xFF05;

inline constexpr LPARAM MakeDocStateParam(WORD kind, WORD phase) {
    return static_cast<LPARAM>((static_cast<DWORD>(kind) << 16) | phase);
}
inline constexpr WORD DocStateKind(LPARAM l) {
    return HIWORD(static_cast<uintptr_t>(l));
}
inline constexpr WORD DocStatePhase(LPARAM l) {
    return LOWORD(static_cast<uintptr_t>(l));
}

// The message record of a synchronous notice.
struct TNotifyMessage {
    UINT Msg = 0;
    WPARAM WParam = 0;
    LPARAM LParam = 0;
};

// Delivers document messages to the main window and the preview; the action module owns
// one and the main window binds the two handles. A null handle is skipped. UI thread only:
// worker threads hand their notices to the UI thread first.
class TDocumentNotifier {
public:
    void SetMainWindow(HWND wnd) { FMain = wnd; }
    void SetPreviewWindow(HWND wnd) { FPreview = wnd; }
    HWND MainWindow() const { return FMain; }
    HWND PreviewWindow() const { return FPreview; }

    // Posts to the main window, then to the preview.
    void PostNotify(UINT msg, WPARAM w, LPARAM l) const;
    // Sends to the main window, then to the preview; answers the preview's result.
    LRESULT SendNotify(const TNotifyMessage& message) const;
    BOOL PostToPreview(UINT msg, WPARAM w, LPARAM l) const;
    LRESULT SendToPreview(UINT msg, WPARAM w, LPARAM l) const;
    BOOL PostToMain(UINT msg, WPARAM w, LPARAM l) const;

    // WM_DOCSTATECHANGED through the delivery of each producer.
    void PostDocState(DWORD id, WORD kind, WORD phase) const {
        PostNotify(WM_DOCSTATECHANGED, id, MakeDocStateParam(kind, phase));
    }
    LRESULT SendDocState(DWORD id, WORD kind, WORD phase) const {
        return SendNotify({WM_DOCSTATECHANGED, id, MakeDocStateParam(kind, phase)});
    }

private:
    HWND FMain = nullptr;
    HWND FPreview = nullptr;
};
