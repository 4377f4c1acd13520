/*
 * Checks how TfrmCheckSecurity::CheckDocument opens an office file, asks for a password and warns
 * about restricted permissions. FakeOfficeFile plays the file and decides the outcome of OpenFile
 * and get_Permissions, while the dialog's ShowHook plays the user. CheckDocument opens the file,
 * asks again after each wrong password, then looks at the permissions, and returns true only if
 * the user got through every step. The hook runs once per prompt, so the sequence of recorded
 * modes shows the path taken.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

#include "app/dialogs/SecurityForm.h"
#include "app/dialogs/tests/DlgTestEnv.h"
#include "app/tests/OfficeFileStub.h"
#include "components/graphicpanel/KivRichEdit.h"
#include "platform/com/FailedCall.h"
#include "platform/skin/SkinControls.h"
#include "platform/text/Text.h"
#include "platform/vcl/StdCtrls.h"
#include "services/interfaces/OfficeFile.h"

namespace {

// An office-file object whose file may need a password and may restrict permissions; it lives
// on the test's stack, so it counts references without freeing itself.
class FakeOfficeFile final : public com::ObjectRoot,
                             public apptest::OfficeFileStub<FakeOfficeFile> {
public:
    bool protectedFile = false;
    bool unsupported = false;
    std::u16string rightPassword = u"secret";
    // With all permissions granted no warning follows; a test narrows this to bring it up.
    LONG permissions = KIV_PERM_ALL;
    HRESULT permissionsResult = S_OK;
    int opens = 0;
    std::u16string password;
    // The count starts at 1 for the test's own reference. If it is still 1 after a call, each
    // reference taken during it was released.
    ULONG refs = 1;

    // Hands out the same object for the three interfaces it knows and counts the new reference, as
    // COM asks. For other ids the pointer is set to null, so the caller never holds an undefined
    // one.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IKivOfficeFile) {
            *ppv = static_cast<IKivOfficeFile*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    // The arguments are ignored. An unsupported file fails before the password is looked at, so no
    // password can open it.
    HRESULT STDMETHODCALLTYPE OpenFile(BSTR, BSTR) override {
        ++opens;
        if (unsupported)
            return KIV_E_UNSUPPORTED;
        if (protectedFile && password != rightPassword)
            return KIV_E_PASSWORD;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE set_Password(BSTR p) override {
        // A null BSTR is a valid empty string and becomes an empty password. The length is taken
        // from the BSTR itself, so a zero character inside does not cut it short.
        password.assign(p ? p : u"", p ? SysStringLen(p) : 0);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Permissions(LONG* p) override {
        *p = permissions;
        return permissionsResult;
    }
};

// One answer of the user: what to type (or keep) and the button.
struct Answer {
    const char* type; // null: leave the edit as it is
    int button;
};

// One prompt as it appeared. Mode 1 asks for the password, 2 says that it was wrong, and 3 warns
// about restricted permissions.
struct Seen {
    int mode;
    std::string description;
    std::string edit;
    bool passwordVisible;
};

using Hook = std::function<void(TfrmCheckSecurity*)>;

// There is one answer for each dialog expected, and modes gives the dialogs in order, so both
// lists have the same length.
struct SecurityCase {
    const char* name;
    bool protectedFile;
    LONG permissions;
    std::vector<Answer> answers;
    bool expected;
    std::vector<int> modes;
};

TEST(CheckSecurity, Table) {
    // Permission to print alone brings up the warning, while print and modify together do not.
    // Confirming the warning opens the document and cancelling it gives up, even though the
    // password was right.
    const SecurityCase cases[] = {
        {"unprotected opens without a dialog", false, KIV_PERM_ALL, {}, true, {}},
        {"right password", true, KIV_PERM_ALL, {{"secret", mrOk}}, true, {1}},
        {"wrong then right", true, KIV_PERM_ALL, {{"guess", mrOk}, {"secret", mrOk}}, true, {1, 2}},
        {"cancel at first", true, KIV_PERM_ALL, {{"secret", mrCancel}}, false, {1}},
        {"cancel after wrong",
         true,
         KIV_PERM_ALL,
         {{"a", mrOk}, {nullptr, mrCancel}},
         false,
         {1, 2}},
        {"restricted, confirmed",
         true,
         KIV_PERM_PRINT,
         {{"secret", mrOk}, {nullptr, mrOk}},
         true,
         {1, 3}},
        {"restricted, cancelled",
         true,
         KIV_PERM_PRINT,
         {{"secret", mrOk}, {nullptr, mrCancel}},
         false,
         {1, 3}},
        {"print and modify pass",
         true,
         KIV_PERM_PRINT | KIV_PERM_MODIFY,
         {{"secret", mrOk}},
         true,
         {1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeOfficeFile file;
        file.protectedFile = c.protectedFile;
        file.permissions = c.permissions;
        std::vector<Seen> seen;
        size_t next = 0;
        ScopedHook<Hook> hook(TfrmCheckSecurity::ShowHook, [&](TfrmCheckSecurity* d) {
            // Recorded before the answer is typed, so the edit text is what the dialog opened
            // with.
            seen.push_back({d->Mode(), d->LabelDescription->Caption(), d->EditPassword->Text(),
                            d->EditPassword->Visible()});
            // More prompts than answers means that the path is longer than expected; the check
            // guards the index used next.
            ASSERT_LT(next, c.answers.size());
            const Answer& a = c.answers[next++];
            if (a.type)
                d->EditPassword->SetText(a.type);
            (a.button == mrOk ? d->btnOK : d->btnCancel)->Click();
        });
        const bool result = TfrmCheckSecurity::CheckDocument(&file, "/books/Locked report.pdf");
        EXPECT_EQ(result, c.expected);
        std::vector<int> modes;
        for (const auto& s : seen)
            modes.push_back(s.mode);
        EXPECT_EQ(modes, c.modes);
        EXPECT_EQ(file.refs, 1u); // the interface asked for is released
        for (const auto& s : seen) {
            if (s.mode == 1) {
                // The prompt names the file in quotes without its folder, so "/books/" must not
                // appear between them.
                EXPECT_NE(s.description.find("\"Locked report.pdf\""), std::string::npos)
                    << s.description;
            } else if (s.mode == 2) {
                EXPECT_EQ(s.description, "The password is wrong. Please try again.");
                // After a wrong password the edit still holds what was typed, "guess" or "a"
                // depending on the case, so the user can correct it.
                EXPECT_EQ(s.edit, "guess" == std::string(c.answers[0].type) ? "guess" : "a");
            } else {
                EXPECT_EQ(s.description, "The document has restricted permissions!");
                EXPECT_FALSE(s.passwordVisible);
            }
        }
    }
}

// A failure other than a password error returns false without asking anything, since no answer
// could help. A null file ends the same way.
TEST(CheckSecurity, FailuresAreSilent) {
    FakeOfficeFile file;
    file.unsupported = true;
    int shown = 0;
    ScopedHook<Hook> hook(TfrmCheckSecurity::ShowHook, [&](TfrmCheckSecurity* d) {
        ++shown;
        d->btnCancel->Click();
    });
    EXPECT_FALSE(TfrmCheckSecurity::CheckDocument(&file, "/x.doc"));
    EXPECT_FALSE(TfrmCheckSecurity::CheckDocument(nullptr, "/x.doc"));
    EXPECT_EQ(shown, 0);
}

TEST(CheckSecurity, FailedPermissionReadIsReportedAndRaisesOnStop) {
    FakeOfficeFile file;
    file.protectedFile = true;
    // The file opens with the right password, so the failure comes only in the step after it.
    file.permissionsResult = E_FAIL;
    std::vector<std::string> reported;
    // A failed COM call is reported to this handler, and its answer Stop turns the failure into a
    // ComError. The handler is global and captures a local, so the old one is put back after the
    // call.
    auto old = com::SetFailedCallHandler([&](const com::FailedCall& call) {
        reported.push_back(call.call);
        return com::FailedCallAnswer::Stop;
    });
    ScopedHook<Hook> hook(TfrmCheckSecurity::ShowHook, [&](TfrmCheckSecurity* d) {
        d->EditPassword->SetText("secret");
        d->btnOK->Click();
    });
    EXPECT_THROW(TfrmCheckSecurity::CheckDocument(&file, "/x.pdf"), com::ComError);
    com::SetFailedCallHandler(old);
    EXPECT_EQ(reported, std::vector<std::string>{"IKivOfficeFile::get_Permissions"});
    // The reference is released on the way out of the exception too.
    EXPECT_EQ(file.refs, 1u);
}

TEST(CheckSecurity, DialogLayoutAndMaskedEdit) {
    TfrmCheckSecurity dlg(Application);
    EXPECT_EQ(dlg.ClientWidth(), 356);
    EXPECT_EQ(dlg.ClientHeight(), 180);
    EXPECT_EQ(dlg.Caption(), "Security");
    EXPECT_EQ(dlg.EditPassword->PasswordChar(), '*');
    EXPECT_EQ(dlg.EditPassword->DefaultText(), "Enter Password Here");
    // The label and the rich edit lie exactly on top of each other, so only one may be visible at
    // a time; here it is the label.
    EXPECT_EQ(dlg.LabelDescription->BoundsRect(), dlg.reDescription->BoundsRect());
    EXPECT_FALSE(dlg.reDescription->Visible());
    EXPECT_EQ(dlg.LabelPassword->Caption(), "Password:");
    // Mode 3 has nothing to type, so the password field and its label disappear. Going to mode 2
    // brings the field back, which shows that the mode can be changed on the same form.
    dlg.SetMode(3);
    EXPECT_FALSE(dlg.EditPassword->Visible());
    EXPECT_FALSE(dlg.LabelPassword->Visible());
    dlg.SetMode(2);
    EXPECT_TRUE(dlg.EditPassword->Visible());
}

// The keyboard alone answers the prompt: the password typed into its field and Return opens
// the document, Escape cancels it, both from the field that has the focus.
TEST(CheckSecurity, ReturnAnswersOkAndEscapeCancels) {
    // The right password is typed in both cases, so only the key decides: Escape has to give up
    // although the password would have opened the file.
    const struct {
        Qt::Key key;
        bool opened;
    } cases[] = {{Qt::Key_Return, true}, {Qt::Key_Escape, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        FakeOfficeFile file;
        file.protectedFile = true;
        int shown = 0;
        ScopedHook<Hook> hook(TfrmCheckSecurity::ShowHook, [&](TfrmCheckSecurity* d) {
            if (++shown > 1) {
                d->btnCancel->Click(); // a second prompt: the key did not answer the first
                return;
            }
            // The keys go to the edit's own widget, not through SetText or a button, so the form
            // has to pass Return and Escape on to OK and Cancel.
            QWidget* edit = d->EditPassword->Peer();
            edit->setFocus();
            QTest::keyClicks(edit, "secret");
            QTest::keyClick(edit, c.key);
        });
        EXPECT_EQ(TfrmCheckSecurity::CheckDocument(&file, "/locked.pdf"), c.opened);
        // One prompt is enough for either key.
        EXPECT_EQ(shown, 1);
    }
}

} // namespace
