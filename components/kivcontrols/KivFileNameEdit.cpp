/*
 * Extends a line edit into a field for file and folder names that refuses forbidden characters and
 * explains problems in a hint window below it. Typed characters, paste and cut arrive as messages
 * in WndProc, where they are filtered or replaced, while changes of the text lead to
 * CheckFileName, which takes down the old hint and shows one for the first failing check that
 * reports it. Entering the field hooks the application's and the form's events, so that the hint
 * doesn't stay behind when either moves away; leaving removes the hooks and may put back the last
 * valid text.
 */
#include "components/kivcontrols/KivFileNameEdit.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <sys/statfs.h>

#include <algorithm>
#include <cctype>

#include "components/KivShell.h"
#include "platform/vcl/Clipbrd.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/SysUtils.h"

namespace {

constexpr char32_t kDelimiter = U'/';

// Entries must be in capitals, because CheckReservedWords compares them with upper-cased text.
const char* const kReservedNames[] = {"CON",  "PRN",  "AUX",  "CLOCK$", "NUL",  "COM1",
                                      "COM2", "COM3", "COM4", "COM5",   "COM6", "COM7",
                                      "COM8", "COM9", "LPT1", "LPT2",   "LPT3", "LPT4",
                                      "LPT5", "LPT6", "LPT7", "LPT8",   "LPT9"};

// The hooks are shared by all edits of the program. An empty one means the real drive lookup or
// the real beep.
std::function<UINT(const std::string&)>& DriveTypeHook() {
    static std::function<UINT(const std::string&)> hook;
    return hook;
}
std::function<void()>& BeepHook() {
    static std::function<void()> hook;
    return hook;
}

// Code points let a character count as one whatever its length in UTF-8: an accented letter may
// take two bytes in the std::string but is one element here.
std::u32string ToU32(const std::string& s) {
    return QString::fromStdString(s).toStdU32String();
}
std::string FromU32(const std::u32string& s) {
    return QString::fromStdU32String(s).toStdString();
}

// Hears the application's activation changes while the edit has the focus.
class AppEvents : public QObject {
public:
    AppEvents(std::function<void()> activated, std::function<void()> deactivated)
        : activated_(std::move(activated)), deactivated_(std::move(deactivated)) {
        if (qApp)
            qApp->installEventFilter(this);
    }
    ~AppEvents() override {
        if (qApp)
            qApp->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        // A filter on the application object sees the events of all its objects, so the target is
        // compared first. The event is never consumed.
        if (watched == qApp && e->type() == QEvent::ApplicationStateChange) {
            if (qApp->applicationState() == Qt::ApplicationActive)
                activated_();
            else
                deactivated_();
        }
        return false;
    }

private:
    std::function<void()> activated_;
    std::function<void()> deactivated_;
};

// The line edit pastes and cuts by itself (keys, its context menu); those go through the
// edit's rules instead.
class ClipboardKeys : public QObject {
public:
    ClipboardKeys(QLineEdit* edit, std::function<void()> paste, std::function<void()> cut)
        : edit_(edit), paste_(std::move(paste)), cut_(std::move(cut)) {
        edit_->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched != edit_)
            return false;
        if (e->type() == QEvent::ShortcutOverride || e->type() == QEvent::KeyPress) {
            auto* ke = static_cast<QKeyEvent*>(e);
            const bool paste = ke->matches(QKeySequence::Paste);
            const bool cut = ke->matches(QKeySequence::Cut);
            if (!paste && !cut)
                return false;
            // Qt asks with ShortcutOverride before it sends the key press. Accepting it here
            // without acting makes the paste or cut happen once, on the KeyPress that follows.
            if (e->type() == QEvent::ShortcutOverride) {
                e->accept(); // keep it from the form's shortcuts
                return true;
            }
            paste ? paste_() : cut_();
            return true;
        }
        if (e->type() == QEvent::ContextMenu) {
            auto* ce = static_cast<QContextMenuEvent*>(e);
            std::unique_ptr<QMenu> menu(edit_->createStandardContextMenu());
            for (QAction* a : menu->actions()) {
                if (a->objectName() == QLatin1String("edit-paste")) {
                    // The standard action is wired to the line edit's own paste, which would
                    // bypass the rules, so that connection goes before the new one is made.
                    a->disconnect();
                    QObject::connect(a, &QAction::triggered, [this] { paste_(); });
                } else if (a->objectName() == QLatin1String("edit-cut")) {
                    a->disconnect();
                    QObject::connect(a, &QAction::triggered, [this] { cut_(); });
                }
            }
            // Blocks until the menu closes; the menu and its rewired actions are freed after that.
            menu->exec(ce->globalPos());
            return true;
        }
        return false;
    }

private:
    QLineEdit* edit_;
    std::function<void()> paste_;
    std::function<void()> cut_;
};

} // namespace

UINT kivfs::GetDriveType(const std::string& path) {
    std::string p = path.empty() ? std::string("/") : path;
    struct statfs fs {};
    // The path being typed may not exist yet: its nearest existing folder decides.
    while (statfs(p.c_str(), &fs) != 0) {
        // Drops one trailing element per round. If only /data exists, /data/new/a.txt is tried
        // first, then /data/new, then /data. A missing relative name without a slash has nothing
        // left to try.
        const size_t slash = p.find_last_of('/');
        if (slash == std::string::npos || p == "/")
            return DRIVE_NO_ROOT_DIR;
        // A slash at the very front is the root, which has to stay "/" and not become an empty
        // path.
        p = slash == 0 ? std::string("/") : p.substr(0, slash);
    }
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x9660:     // iso9660
    case 0x15013346: // udf
        return DRIVE_CDROM;
    case 0x6969:     // nfs
    case 0xFF534D42: // cifs
    case 0xFE534D42: // smb2
    case 0x517B:     // smb
    case 0x564C:     // ncp
    case 0x65735546: // fuse (sshfs and the like)
        return DRIVE_REMOTE;
    case 0x01021994: // tmpfs
    case 0x858458F6: // ramfs
        return DRIVE_RAMDISK;
    case 0x4d44: // vfat on a stick, most likely
        return DRIVE_REMOVABLE;
    // File systems not listed count as fixed disks, so CheckDrive accepts them.
    default:
        return DRIVE_FIXED;
    }
}

void TKivFileNameEdit::SetDriveTypeHook(std::function<UINT(const std::string&)> hook) {
    DriveTypeHook() = std::move(hook);
}
void TKivFileNameEdit::SetBeepHook(std::function<void()> hook) {
    BeepHook() = std::move(hook);
}

TKivFileNameEdit::TKivFileNameEdit(TComponent* AOwner) : TspSkinCustomEdit(AOwner) {
    saveDialog_ = new TSaveDialog(this);
    timer_ = new TTimer(this);
    timer_->SetEnabled(false);
    timer_->SetInterval(1000);
    timer_->OnTimer = [this](TObject* s) { OnHintTimer(s); };
    hintWindow_ = new TspSkinHintWindow(this);
    // Text dropped from elsewhere would pass the paste rules by.
    LineEdit()->setAcceptDrops(false);
    // Keys and menu are sent on as messages, so they take the same path through WndProc as a
    // WM_PASTE or WM_CUT from elsewhere.
    clipboardKeys_ = std::make_unique<ClipboardKeys>(
        LineEdit(), [this] { Perform(WM_PASTE); }, [this] { Perform(WM_CUT); });
}

// The filters and the form's window procedure hold callbacks into this object, so they are taken
// down before the members they use are gone.
TKivFileNameEdit::~TKivFileNameEdit() {
    clipboardKeys_.reset();
    appEvents_.reset();
    RestoreFormWindowProc();
    if (parentForm_)
        parentForm_->RemoveFreeNotification(this);
}

bool TKivFileNameEdit::IsDesigning() const {
    return ComponentState().Contains(csDesigning);
}

// The text stays the same but may now be judged differently, so it is checked again at once.
void TKivFileNameEdit::SetAllowSelectCd(bool v) {
    if (v == allowSelectCd_)
        return;
    allowSelectCd_ = v;
    CheckFileName(Text());
}

void TKivFileNameEdit::SetFileNameType(TFileNameType v) {
    if (v == fileNameType_)
        return;
    // ButtonClick has no dialog for a bare file name, so the button is removed with this type.
    if (v == fntFileNameOnly && buttonMode_)
        SetButtonMode(false);
    fileNameType_ = v;
    CheckFileName(Text());
}

void TKivFileNameEdit::SetButtonMode(bool v) {
    if (v == buttonMode_)
        return;
    buttonMode_ = v;
    if (v) {
        buttonAction_ = LineEdit()->addAction(
            LineEdit()->style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
        QObject::connect(buttonAction_, &QAction::triggered, LineEdit(),
                         [this] { Perform(WM_NCLBUTTONUP); });
    } else if (buttonAction_) {
        // removeAction merely detaches the action from the edit, so it has to be deleted as well.
        LineEdit()->removeAction(buttonAction_);
        delete buttonAction_;
        buttonAction_ = nullptr;
    }
}

// The slash passes here because it separates folders; RefusedChar turns it down where only a bare
// file name is allowed.
bool TKivFileNameEdit::IsValidKey(char32_t key) {
    switch (key) {
    case U'"':
    case U'*':
    case U'\\':
    case U':':
    case U'<':
    case U'>':
    case U'?':
    case U'|':
        return false;
    default:
        return true;
    }
}

bool TKivFileNameEdit::RefusedChar(char32_t ch) const {
    // Backspace, Enter and the like arrive as characters below 0x20 and must get through to the
    // edit.
    if (ch < 0x20)
        return false; // editing keys
    if (!IsValidKey(ch))
        return true;
    return ch == kDelimiter && fileNameType_ == fntFileNameOnly;
}

// Returns true only if something was removed, and leaves the text untouched otherwise.
// "a:b//c*.txt" becomes "ab/c.txt", and for a bare file name just "c.txt".
bool TKivFileNameEdit::CorrectingName(std::string& text) const {
    const std::u32string in = ToU32(text);
    std::u32string out;
    out.reserve(in.size());
    for (char32_t ch : in) {
        if (!IsValidKey(ch))
            continue;
        if (ch == kDelimiter && !out.empty() && out.back() == kDelimiter)
            continue; // runs of delimiters become one
        out.push_back(ch);
    }
    if (fileNameType_ == fntFileNameOnly) {
        const size_t last = out.find_last_of(kDelimiter);
        if (last != std::u32string::npos)
            out.erase(0, last + 1);
    }
    if (out == in)
        return false;
    text = FromU32(out);
    return true;
}

int TKivFileNameEdit::CaretX() const {
    // QLineEdit keeps its cursor rectangle protected, but the input method query gives the same
    // place from outside.
    return LineEdit()->inputMethodQuery(Qt::ImCursorRectangle).toRect().left();
}

void TKivFileNameEdit::Notify() {
    if (IsDesigning() || !notifications_.Beep)
        return;
    if (BeepHook())
        BeepHook()();
    else
        QApplication::beep();
}

bool TKivFileNameEdit::HintShowing() const {
    // The hint's window is shown and hidden by hand, so the Visible flag alone doesn't tell
    // whether it is on the screen.
    return hintWindow_->Visible() && hintWindow_->Peer() && hintWindow_->Peer()->isVisible();
}

std::string TKivFileNameEdit::HintText() const {
    return hintWindow_->Caption();
}

// x counts from the left edge of the edit. Hints about refused characters run on the timer, since
// the text itself may be fine; hints from the checks stay until the next check or until something
// hides them.
void TKivFileNameEdit::ShowHintWindow(int x, const std::string& text, bool startTimer) {
    if (IsDesigning() || !notifications_.ToolTip)
        return;
    int screenWidth = 1024;
    if (QScreen* s = QGuiApplication::primaryScreen())
        screenWidth = s->geometry().width();
    TRect r = hintWindow_->CalcHintRect(screenWidth, text);
    const TPoint p = ClientToScreen(TPoint(x, Height()));
    // CalcHintRect is used for the size alone; the place is just under the edit, in screen
    // coordinates.
    r = Bounds(p.x, p.y, r.Width(), r.Height());
    hintWindow_->ActivateHint(r, text);
    // The hint window has no parent: its window is shown here, not by its Visible flag.
    if (QWidget* w = hintWindow_->Peer())
        w->show();
    if (startTimer) {
        // Counting starts again, so another refused key gives its hint the full time.
        hintCount_ = 0;
        timer_->SetEnabled(true);
    }
}

void TKivFileNameEdit::HideHintWindow() {
    hintWindow_->ReleaseHandle();
    if (QWidget* w = hintWindow_->Peer())
        w->hide();
}

void TKivFileNameEdit::OnHintTimer(TObject*) {
    // The timer ticks once a second, so hintLimit_ is the hint's life in seconds.
    if (++hintCount_ < hintLimit_)
        return;
    timer_->SetEnabled(false);
    HideHintWindow();
    hintCount_ = 0;
    // The timed hint may have replaced one about a lasting error, which this check brings back.
    CheckFileName(Text());
}

// ---- checks

bool TKivFileNameEdit::CheckFileName(const std::string& text) {
    // Goes first, so that a text that passes leaves no old hint standing.
    HideHintWindow();
    // A single character, such as the first slash of a path, is too early to judge.
    if (ToU32(text).size() < 2)
        return true;
    // The checks stop at the first failure, so two hints never compete. A bare file name has
    // neither drive nor path to look at.
    if (fileNameType_ != fntFileNameOnly && !CheckDrive(text))
        return false;
    if (!CheckReservedWords(text))
        return false;
    if (fileNameType_ != fntFileNameOnly && !CheckPath(text))
        return false;
    return true;
}

bool TKivFileNameEdit::CheckDrive(const std::string& text) {
    if (text.rfind("//", 0) == 0)
        return true; // a network path
    // Text without a leading slash keeps this first message; the other one is for a path on a kind
    // of drive that is not accepted.
    const std::string* failure = &messages_.CheckDrive;
    if (!text.empty() && text[0] == '/') {
        const UINT kind = DriveTypeHook() ? DriveTypeHook()(text) : kivfs::GetDriveType(text);
        // Network mounts, RAM disks and paths without any existing folder fail here, and a CD
        // passes only if allowed. A path starting with two slashes has already passed without a
        // lookup.
        if (kind == kivfs::DRIVE_REMOVABLE || kind == kivfs::DRIVE_FIXED ||
            (kind == kivfs::DRIVE_CDROM && allowSelectCd_))
            return true;
        failure = &messages_.ErrorDriveName;
    }
    ShowHintWindow(0, *failure, false);
    return false;
}

bool TKivFileNameEdit::CheckReservedWords(const std::string& text) {
    std::string upper = text;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    bool reserved = false;
    size_t start = 0;
    while (!reserved) {
        const size_t end = upper.find('/', start);
        const std::string element =
            upper.substr(start, end == std::string::npos ? std::string::npos : end - start);
        for (const char* name : kReservedNames) {
            const size_t n = std::char_traits<char>::length(name);
            // A reserved word counts alone or before a dot, in any element of the path: "con.txt"
            // is caught, while "console" and "COM10" go through.
            if (element.compare(0, n, name) == 0 && (element.size() == n || element[n] == '.')) {
                reserved = true;
                break;
            }
        }
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    if (!reserved)
        return true;
    // Switching the notification off silences the hint only; the name still fails.
    if (notifications_.ReservedWordEnabled)
        ShowHintWindow(CaretX(), messages_.ReservedWord, false);
    return false;
}

bool TKivFileNameEdit::CheckPath(const std::string& text) {
    bool delimiterError = false;
    const std::string* failure = nullptr;
    if (text.rfind("//", 0) == 0) {
        const std::string rest = text.substr(2);
        // Catches "//server//share" and "///share". The result is only noted here, so that the
        // complaint about spaces goes before it.
        if (rest.find("//") != std::string::npos || (!rest.empty() && rest[0] == '/')) {
            delimiterError = true;
        } else {
            const size_t first = rest.find('/');
            // A server name needs a share name after it.
            if (first == std::string::npos || first == rest.size() - 1)
                failure = &messages_.ErrorNetName;
        }
    }
    if (!failure) {
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] != '/')
                continue;
            // Spaces within a name are fine, as in "/my files/a"; next to a slash, as in "/my /a",
            // they are not.
            if ((i > 0 && text[i - 1] == ' ') || (i + 1 < text.size() && text[i + 1] == ' ')) {
                failure = &messages_.Spacings;
                break;
            }
        }
    }
    if (!failure && delimiterError)
        failure = &messages_.ErrorDelimiter;
    if (!failure)
        return true;
    ShowHintWindow(CaretX(), *failure, false);
    return false;
}

// ---- messages

void TKivFileNameEdit::Change() {
    // Comes before the inherited call, so a handler run from there finds the hint already up to
    // date.
    CheckFileName(Text());
    TspSkinCustomEdit::Change();
}

void TKivFileNameEdit::WndProc(TMessage& Message) {
    switch (Message.Msg) {
    case WM_CHAR:
    case CN_CHAR:
        CharMessage(Message);
        // CharMessage sets the character to 0 when it refuses it, and the message then ends here.
        if (Message.WParam == 0)
            return;
        break;
    case WM_KEYDOWN:
    case CN_KEYDOWN:
        // Enter selects the whole text and still goes on to the inherited handling.
        if (static_cast<int>(Message.WParam) == VK_RETURN)
            SelectAll();
        break;
    case WM_PASTE:
        // Paste and cut are replaced entirely; passing them on would run the inherited ones as
        // well.
        PasteMessage();
        return;
    case WM_CUT:
        CutMessage();
        return;
    case WM_NCLBUTTONUP:
        TspSkinCustomEdit::WndProc(Message);
        ButtonClick();
        return;
    case CM_ENTER:
        // The inherited part runs first, so the focus change is done before EnterMessage hooks the
        // form and checks the text.
        TspSkinCustomEdit::WndProc(Message);
        EnterMessage();
        return;
    case CM_EXIT:
        TspSkinCustomEdit::WndProc(Message);
        ExitMessage();
        return;
    default:
        break;
    }
    TspSkinCustomEdit::WndProc(Message);
}

void TKivFileNameEdit::CharMessage(TMessage& Message) {
    const auto ch = static_cast<char32_t>(Message.WParam);
    if (!RefusedChar(ch))
        return;
    Message.WParam = 0;
    ShowHintWindow(CaretX(), messages_.FollowingCharacters, true);
    Notify();
}

void TKivFileNameEdit::PasteMessage() {
    if (!Clipboard()->HasFormat(CF_TEXT))
        return;
    std::string pasted = Clipboard()->AsText();
    bool allow = true;
    if (OnPaste)
        OnPaste(this, pasted, allow);
    if (!allow)
        return;
    // A single-line edit takes the first line only: "a.txt" followed by a line break and "b.txt"
    // pastes "a.txt".
    const size_t eol = pasted.find_first_of("\r\n");
    if (eol != std::string::npos)
        pasted.erase(eol);

    const std::u32string all = ToU32(Text());
    const size_t selStart =
        std::min<size_t>(static_cast<size_t>(std::max(SelStart(), 0)), all.size());
    const size_t selEnd =
        std::min(all.size(), selStart + static_cast<size_t>(std::max(SelLength(), 0)));
    const std::u32string after = all.substr(selEnd);
    // The joined text is corrected, not just the pasted part, because the seam can be wrong too:
    // "/a/" and "/b" give "/a//b", which becomes "/a/b".
    std::string content = FromU32(all.substr(0, selStart)) + pasted + FromU32(after);
    const bool corrected = CorrectingName(content);

    // One undoable replacement of the whole content.
    QLineEdit* e = LineEdit();
    const QString q = QString::fromStdString(content);
    // Inserting over a full selection keeps the undo history, which setText would clear.
    e->selectAll();
    e->insert(q);
    const int length = static_cast<int>(ToU32(Text()).size());
    // Counted from the end, since what follows the selection comes after the pasted text. Pasting
    // "ab" before the ".txt" of "/home/x.txt" gives 13 characters, and 13 - 4 puts the caret at 9.
    // The clamp covers a correction that shortened the tail.
    const int caret = std::clamp(length - static_cast<int>(after.size()), 0, length);
    e->setCursorPosition(caret);
    e->deselect();

    if (corrected) {
        // The hint about removed characters is timed; when it runs out, OnHintTimer does the check
        // that is skipped here.
        ShowHintWindow(CaretX(), messages_.FollowingCharacters, true);
        Notify();
    } else {
        CheckFileName(Text());
    }
}

void TKivFileNameEdit::CutMessage() {
    QLineEdit* e = LineEdit();
    if (!e->hasSelectedText())
        return;
    const std::string selected = e->selectedText().toStdString();
    bool allow = true;
    if (OnCut)
        OnCut(this, selected, allow);
    if (!allow)
        return;
    Clipboard()->SetAsText(selected);
    // Read before the deletion, because the selection and its start are gone afterwards.
    const int start = e->selectionStart();
    e->insert(QString()); // deletes the selection as one undo step
    e->setCursorPosition(start);
    CheckFileName(Text());
}

void TKivFileNameEdit::ButtonClick() {
    // A cancelled dialog leaves the text as it was, and a bare file name opens none.
    if (fileNameType_ == fntDirectoryName) {
        std::string folder = Text();
        if (KIVUTILS::SelectDirectory(DialogCaption, &folder, KivSelDirSet(), nullptr))
            SetText(ExcludeTrailingPathDelimiter(folder));
    } else if (fileNameType_ == fntFullName) {
        saveDialog_->Title = DialogCaption;
        saveDialog_->InitialDir = ExtractFileDir(Text());
        saveDialog_->FileName = ExtractFileName(Text());
        if (saveDialog_->Execute())
            SetText(saveDialog_->FileName);
    }
}

void TKivFileNameEdit::EnterMessage() {
    appEvents_ = std::make_unique<AppEvents>(
        [this] {
            if (Focused())
                CheckFileName(Text());
        },
        [this] { HideHintWindow(); });
    if (!formFound_) {
        // The form is looked up on the first entry only. FreeNotification makes it report its
        // destruction, so parentForm_ never outlives it.
        formFound_ = true;
        parentForm_ = GetParentForm(this);
        if (parentForm_)
            parentForm_->FreeNotification(this);
    }
    if (parentForm_ && !formHooked_) {
        savedFormWindowProc_ = parentForm_->WindowProc;
        formHooked_ = true;
        // The hint sits at a fixed place on the screen and wouldn't follow the form, so moving or
        // resizing hides it. All messages still go on to the saved procedure.
        parentForm_->WindowProc = [this](TMessage& m) {
            if (m.Msg == WM_MOVE || m.Msg == WM_SIZE)
                HideHintWindow();
            if (savedFormWindowProc_)
                savedFormWindowProc_(m);
        };
    }
    // Kept as the text ExitMessage returns to if the new one is turned down.
    if (CheckFileName(Text()))
        lastValidText_ = Text();
}

void TKivFileNameEdit::Notification(TComponent* AComponent, TOperation Operation) {
    TspSkinCustomEdit::Notification(AComponent, Operation);
    // The form is being destroyed, so its procedure is forgotten and not restored.
    if (Operation == opRemove && AComponent == parentForm_) {
        parentForm_ = nullptr;
        formHooked_ = false;
        savedFormWindowProc_ = nullptr;
    }
}

void TKivFileNameEdit::RestoreFormWindowProc() {
    if (formHooked_ && parentForm_)
        parentForm_->WindowProc = savedFormWindowProc_;
    formHooked_ = false;
    savedFormWindowProc_ = nullptr;
}

void TKivFileNameEdit::ExitMessage() {
    appEvents_.reset();
    RestoreFormWindowProc();
    const std::string trimmed = Trim(Text());
    // Set only if trimming changed something, which avoids a needless change of the text.
    if (trimmed != Text())
        SetText(trimmed);
    // Without a warning handler an invalid text stays. With one, the handler decides whether it
    // stays or the last valid text returns.
    if (OnWarning && !CheckFileName(Text())) {
        bool allow = true;
        OnWarning(this, Text(), allow);
        if (!allow)
            SetText(lastValidText_);
    }
    // Done last, because the steps above can show a hint again, and none may stay once the focus
    // has gone.
    timer_->SetEnabled(false);
    HideHintWindow();
}
