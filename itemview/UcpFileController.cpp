#include "itemview/UcpFileController.h"

#include "components/KivShellFolder.h"
#include "platform/text/Text.h"

const std::array<int, UcpFileController::SpecialFolderCount> UcpFileController::SpecialFolderIds = {
    17, 18, 0, 10, 3, 20, 19, 5, 4, 2, 8, 9, 11, 7, 21};

namespace {
constexpr DWORD SHCONTF_INIT_ON_FIRST_NEXT = 0x100;
constexpr int kDesktopIndex = 2;
} // namespace

UcpFileController::UcpFileController() {
    if (FAILED(SHGetDesktopFolder(&desktop_)))
        desktop_ = nullptr;
    for (int i = 0; i < SpecialFolderCount; ++i) {
        ITEMIDLIST* pidl = nullptr;
        if (SUCCEEDED(SHGetSpecialFolderLocation(nullptr, SpecialFolderIds[i], &pidl)))
            special_[i] = pidl;
    }
    watcher_ = std::make_unique<UcpThreadFilesUpdating>(desktop_, true);
    watcher_->OnFileChange = [this](TObject* sender, DWORD action, const std::string& path) {
        FileChanged(sender, action, path);
    };
}

UcpFileController::~UcpFileController() {
    watcher_.reset(); // ends and joins its thread
    if (current_)
        current_->Release();
    if (desktop_)
        desktop_->Release();
    for (ITEMIDLIST*& pidl : special_) {
        KIVUTILS::DisposePIDL(pidl);
        pidl = nullptr;
    }
}

ITEMIDLIST* UcpFileController::SpecialFolder(int index) const {
    return index >= 0 && index < SpecialFolderCount ? special_[index] : nullptr;
}

ITEMIDLIST* UcpFileController::GetPidlByName(const std::string& name) {
    if (!desktop_)
        return nullptr;
    const std::u16string wide = text::Utf8ToUtf16(name);
    ITEMIDLIST* pidl = nullptr;
    ULONG eaten = 0;
    if (FAILED(desktop_->ParseDisplayName(nullptr, nullptr, wide.c_str(), &eaten, &pidl, nullptr)))
        return nullptr;
    return pidl;
}

void UcpFileController::CheckDirectory(ITEMIDLIST* pidl) {
    if (!desktop_ || !pidl)
        return;
    if (current_) {
        current_->Release();
        current_ = nullptr;
    }
    ITEMIDLIST* desktopPidl = special_[kDesktopIndex];
    const bool isDesktop =
        KIVUTILS::PIDLSize(pidl) <= sizeof(USHORT) ||
        (desktopPidl &&
         static_cast<SHORT>(desktop_->CompareIDs(0, pidl, desktopPidl) & 0xFFFF) == 0 &&
         SUCCEEDED(desktop_->CompareIDs(0, pidl, desktopPidl)));
    if (isDesktop) {
        current_ = desktop_;
        current_->AddRef();
    } else if (FAILED(desktop_->BindToObject(pidl, nullptr, IID_IShellFolder,
                                             reinterpret_cast<void**>(&current_)))) {
        current_ = nullptr;
    }
    if (current_) {
        IEnumIDList* items = nullptr;
        const DWORD flags = SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN |
                            SHCONTF_INIT_ON_FIRST_NEXT;
        if (SUCCEEDED(current_->EnumObjects(nullptr, flags, &items)) && items) {
            ITEMIDLIST* item = nullptr;
            ULONG fetched = 0;
            while (items->Next(1, &item, &fetched) == S_OK && fetched == 1) {
                ITEMIDLIST* joined = KIVUTILS::ConcatPIDLs(pidl, item);
                KIVUTILS::DisposePIDL(item);
                item = nullptr;
                if (!joined)
                    continue;
                if (OnAddFile)
                    OnAddFile(this, joined);
                else
                    KIVUTILS::DisposePIDL(joined);
            }
            items->Release();
        }
    }
    watcher_->SetPidl(pidl);
}

void UcpFileController::FileChanged(TObject* sender, DWORD action, const std::string& path) {
    if (OnFileChange)
        OnFileChange(sender, action, path);
}
