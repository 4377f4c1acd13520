/*
 * Serves a type library description from memory through ITypeLib and ITypeInfo.
 * CreateTypeLibFromDesc builds a TypeLibImpl with its own copy of the description and one
 * TypeInfoImpl per type, in the same order, so an index means the same in both lists. The type
 * infos keep no data beyond that index and a pointer to the library. Their reference counts are
 * the library's, so a reference to one keeps the whole library alive and all of it is destroyed
 * together. Lookups by member id or name also search base interfaces, as far as the same library
 * describes them.
 */
#include "platform/com/TypeLib.h"

#include "platform/com/ComPtr.h"
#include "platform/text/Text.h"

#include <atomic>
#include <memory>
#include <new>

namespace com {
namespace {

// TypeInfoImpl only stores a pointer to it; its methods that use the library are defined below,
// once this class is complete.
class TypeLibImpl;

// GetDocumentation's answers for an entry: its name and help text; no help file here.
HRESULT PutDocumentation(const std::string& n, const std::string& h, BSTR* name, BSTR* doc,
                         DWORD* helpContext, BSTR* helpFile) {
    // Each output is optional, and a null pointer means the caller does not want that answer.
    // Strings are allocated for the caller to free.
    if (name)
        *name = AllocBstrUtf8(n);
    // An entry without help text gives a null string rather than an allocated empty one.
    if (doc)
        *doc = h.empty() ? nullptr : AllocBstrUtf8(h);
    if (helpContext)
        *helpContext = 0;
    if (helpFile)
        *helpFile = nullptr;
    return S_OK;
}

// Counted through its library, which owns it.
class TypeInfoImpl final : public ITypeInfo {
public:
    // `index` is the entry's position in the library's type list and must be valid there, since
    // Desc() uses it unchecked.
    TypeInfoImpl(TypeLibImpl* lib, UINT index) : lib_(lib), index_(index) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** ppv) override {
        return QueryOne<ITypeInfo>(this, iid, ppv);
    }
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE GetTypeAttr(TYPEATTR** attr) override {
        if (!attr)
            return E_INVALIDARG;
        const TypeDesc& t = Desc();
        // The plain form of new would throw, and an exception must not cross a COM interface. The
        // braces zero the fields not set below.
        auto* a = new (std::nothrow) TYPEATTR{};
        if (!a)
            return E_OUTOFMEMORY;
        a->guid = t.guid;
        a->typekind = t.kind;
        // Counts the type's own members, not inherited ones, which is the range GetFuncDesc
        // accepts. A coclass reports none.
        a->cFuncs = static_cast<WORD>(t.kind == TKIND_COCLASS ? 0 : t.members.size());
        a->cImplTypes = static_cast<WORD>(t.implTypes.size());
        a->wTypeFlags = t.flags;
        a->wMajorVerNum = LibDesc().major;
        a->wMinorVerNum = LibDesc().minor;
        *attr = a;
        return S_OK;
    }
    // The structure came from new in GetTypeAttr, so it has to come back here and not go to a COM
    // task allocator.
    void STDMETHODCALLTYPE ReleaseTypeAttr(TYPEATTR* attr) override { delete attr; }

    HRESULT STDMETHODCALLTYPE GetFuncDesc(UINT index, FUNCDESC** desc) override {
        if (!desc)
            return E_INVALIDARG;
        const TypeDesc& t = Desc();
        // The index covers this type's own members only; bases are searched by id or name, not by
        // index.
        if (t.kind == TKIND_COCLASS || index >= t.members.size())
            return TYPE_E_ELEMENTNOTFOUND;
        const MemberDesc& m = t.members[index];
        auto* f = new (std::nothrow) FUNCDESC{};
        if (!f)
            return E_OUTOFMEMORY;
        f->memid = m.id;
        f->invkind = m.kind;
        f->cParams = static_cast<SHORT>(m.params.size());
        f->vtReturn = m.returns;
        *desc = f;
        return S_OK;
    }
    void STDMETHODCALLTYPE ReleaseFuncDesc(FUNCDESC* desc) override { delete desc; }

    // Answers the member's name first and then its parameter names in order. When the array is too
    // short the rest is dropped without an error: a member with two parameters and maxNames 2
    // yields its name and the first parameter, with a count of 2.
    HRESULT STDMETHODCALLTYPE GetNames(MEMBERID memid, BSTR* names, UINT maxNames,
                                       UINT* count) override {
        if (!names || !count)
            return E_INVALIDARG;
        *count = 0;
        const MemberDesc* m = FindMember(memid);
        if (!m)
            return TYPE_E_ELEMENTNOTFOUND;
        if (maxNames > 0)
            names[(*count)++] = AllocBstrUtf8(m->name);
        for (const std::string& p : m->params) {
            if (*count >= maxNames)
                break;
            names[(*count)++] = AllocBstrUtf8(p);
        }
        return S_OK;
    }

    // The reference packs this type's index into the upper 16 bits and the position in implTypes
    // into the lower 16. Type 2, entry 1 gives 0x20001, which GetRefTypeInfo takes apart again.
    HRESULT STDMETHODCALLTYPE GetRefTypeOfImplType(UINT index, HREFTYPE* ref) override {
        if (!ref)
            return E_INVALIDARG;
        const TypeDesc& t = Desc();
        if (index >= t.implTypes.size())
            return TYPE_E_ELEMENTNOTFOUND;
        *ref = static_cast<HREFTYPE>(index_ << 16 | index);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetImplTypeFlags(UINT index, INT* flags) override {
        if (!flags)
            return E_INVALIDARG;
        const TypeDesc& t = Desc();
        if (index >= t.implTypes.size())
            return TYPE_E_ELEMENTNOTFOUND;
        *flags = t.implTypes[index].flags;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetRefTypeInfo(HREFTYPE ref, ITypeInfo** info) override;

    // The first name is a member (of this interface or its bases); the others are that
    // member's parameter names, answered with their positions.
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids) override {
        if (!names || !ids)
            return E_INVALIDARG;
        // Every id starts as MEMBERID_NIL, so names that are not found are already marked on any
        // later return.
        for (UINT i = 0; i < count; ++i)
            ids[i] = MEMBERID_NIL;
        if (count == 0)
            return S_OK;
        const MemberDesc* m = FindMemberByName(names[0] ? text::Utf16ToUtf8(names[0]) : "");
        // Without the member there are no parameters to compare the other names with.
        if (!m)
            return DISP_E_UNKNOWNNAME;
        ids[0] = m->id;
        HRESULT hr = S_OK;
        // An unknown parameter does not end the loop, so the caller gets the ids that could be
        // resolved along with the error. For a member with parameters x and y, asking for the
        // member, "y" and "z" gives its id, 1 and MEMBERID_NIL, with DISP_E_UNKNOWNNAME.
        for (UINT i = 1; i < count; ++i) {
            std::string name = names[i] ? text::Utf16ToUtf8(names[i]) : "";
            for (size_t p = 0; p < m->params.size(); ++p)
                if (text::EqualsNoCase(m->params[p], name))
                    ids[i] = static_cast<MEMBERID>(p);
            if (ids[i] == MEMBERID_NIL)
                hr = DISP_E_UNKNOWNNAME;
        }
        return hr;
    }

    // These type infos only describe members; they have no means of calling them.
    HRESULT STDMETHODCALLTYPE Invoke(PVOID, MEMBERID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                     UINT*) override {
        return E_NOTIMPL;
    }

    HRESULT STDMETHODCALLTYPE GetDocumentation(MEMBERID memid, BSTR* name, BSTR* doc,
                                               DWORD* helpContext, BSTR* helpFile) override {
        const TypeDesc& t = Desc();
        // Start with the type's own texts, the answer for MEMBERID_NIL. Any other id switches both
        // pointers to a member, which may be inherited. The strings stay in the library's
        // description, so nothing is copied until PutDocumentation.
        const std::string* n = &t.name;
        const std::string* h = &t.help;
        if (memid != MEMBERID_NIL) {
            const MemberDesc* m = FindMember(memid);
            if (!m)
                return TYPE_E_ELEMENTNOTFOUND;
            n = &m->name;
            h = &m->help;
        }
        return PutDocumentation(*n, *h, name, doc, helpContext, helpFile);
    }

    HRESULT STDMETHODCALLTYPE GetContainingTypeLib(ITypeLib** lib, UINT* index) override;

private:
    // These three read through lib_, so their bodies follow TypeLibImpl.
    const TypeDesc& Desc() const;
    const TypeLibDesc& LibDesc() const;
    const TypeDesc* BaseOf(const TypeDesc& t) const;

    // Starts at this type and moves from base to base, so a member declared nearer hides one with
    // the same id further up. The result points into the library's description and lives as long
    // as the library.
    const MemberDesc* FindMember(MEMBERID id) const {
        for (const TypeDesc* t = &Desc(); t; t = BaseOf(*t))
            for (const MemberDesc& m : t->members)
                if (m.id == id)
                    return &m;
        return nullptr;
    }
    // The same walk by name, ignoring case as automation clients expect.
    const MemberDesc* FindMemberByName(const std::string& name) const {
        for (const TypeDesc* t = &Desc(); t; t = BaseOf(*t))
            for (const MemberDesc& m : t->members)
                if (text::EqualsNoCase(m.name, name))
                    return &m;
        return nullptr;
    }

    // Not counted: the library owns this object, and a counted pointer back would be a cycle that
    // keeps both alive for good.
    TypeLibImpl* lib_;
    UINT index_;
};

class TypeLibImpl final : public ITypeLib {
public:
    explicit TypeLibImpl(const TypeLibDesc& desc) : desc_(desc) {
        // infos_[i] describes desc_.types[i]; the index checks in this class and in the type infos
        // depend on the two lists matching.
        for (UINT i = 0; i < desc_.types.size(); ++i)
            infos_.push_back(std::make_unique<TypeInfoImpl>(this, i));
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** ppv) override {
        return QueryOne<ITypeLib>(this, iid, ppv);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        // The result is kept in a local because the members are gone after `delete this`. The
        // atomic decrement lets exactly one thread see zero.
        ULONG left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }

    UINT STDMETHODCALLTYPE GetTypeInfoCount() override {
        return static_cast<UINT>(desc_.types.size());
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, ITypeInfo** info) override {
        if (!info)
            return E_INVALIDARG;
        *info = nullptr;
        // The index is tested after the output is cleared, so a failing call leaves a null
        // pointer. On success the info's AddRef counts on the library, which keeps it alive for
        // the caller.
        if (index >= infos_.size())
            return TYPE_E_ELEMENTNOTFOUND;
        *info = infos_[index].get();
        (*info)->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfoType(UINT index, TYPEKIND* kind) override {
        if (!kind)
            return E_INVALIDARG;
        if (index >= desc_.types.size())
            return TYPE_E_ELEMENTNOTFOUND;
        *kind = desc_.types[index].kind;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** info) override {
        if (!info)
            return E_INVALIDARG;
        *info = nullptr;
        int i = IndexOf(guid);
        if (i < 0)
            return TYPE_E_ELEMENTNOTFOUND;
        // Goes through GetTypeInfo so that the reference is taken in one place.
        return GetTypeInfo(static_cast<UINT>(i), info);
    }
    HRESULT STDMETHODCALLTYPE GetLibAttr(TLIBATTR** attr) override {
        if (!attr)
            return E_INVALIDARG;
        auto* a = new (std::nothrow) TLIBATTR{};
        if (!a)
            return E_OUTOFMEMORY;
        a->guid = desc_.libid;
        a->wMajorVerNum = desc_.major;
        a->wMinorVerNum = desc_.minor;
        *attr = a;
        return S_OK;
    }
    void STDMETHODCALLTYPE ReleaseTLibAttr(TLIBATTR* attr) override { delete attr; }
    HRESULT STDMETHODCALLTYPE GetDocumentation(INT index, BSTR* name, BSTR* doc, DWORD* helpContext,
                                               BSTR* helpFile) override {
        // Index -1 asks about the library itself, not about one of its types.
        if (index == -1)
            return PutDocumentation(desc_.name, desc_.help, name, doc, helpContext, helpFile);
        // The negative test comes first, since the cast would turn such an index into a huge one.
        if (index < 0 || static_cast<size_t>(index) >= infos_.size())
            return TYPE_E_ELEMENTNOTFOUND;
        return infos_[index]->GetDocumentation(MEMBERID_NIL, name, doc, helpContext, helpFile);
    }

    // Gives the first entry with this guid, or -1. An interface that a type refers to but this
    // library does not describe also ends in -1.
    int IndexOf(REFGUID guid) const {
        for (size_t i = 0; i < desc_.types.size(); ++i)
            if (desc_.types[i].guid == guid)
                return static_cast<int>(i);
        return -1;
    }
    const TypeLibDesc& Desc() const { return desc_; }

private:
    // Private so that only Release can destroy the library; one on the stack or under an outside
    // delete would not compile.
    ~TypeLibImpl() = default;
    // Starts at zero; CreateTypeLibFromDesc takes the first reference.
    std::atomic<ULONG> refs_{0};
    TypeLibDesc desc_;
    // Sole owner of the type infos, which are destroyed with the library.
    std::vector<std::unique_ptr<TypeInfoImpl>> infos_;
    friend class TypeInfoImpl;
};

ULONG TypeInfoImpl::AddRef() {
    return lib_->AddRef();
}
ULONG TypeInfoImpl::Release() {
    return lib_->Release();
}
// The reference stays valid while the library lives, because the description is not changed after
// construction.
const TypeDesc& TypeInfoImpl::Desc() const {
    return lib_->Desc().types[index_];
}
const TypeLibDesc& TypeInfoImpl::LibDesc() const {
    return lib_->Desc();
}

// For an interface the first entry of implTypes is its base. A coclass lists the interfaces it
// offers there, which are not bases, so it has none.
const TypeDesc* TypeInfoImpl::BaseOf(const TypeDesc& t) const {
    if (t.kind == TKIND_COCLASS || t.implTypes.empty())
        return nullptr;
    int i = lib_->IndexOf(t.implTypes[0].iid);
    // A base described elsewhere ends the walk. So does a type that names itself, which would
    // otherwise keep the member searches looping.
    if (i < 0 || &lib_->Desc().types[i] == &t)
        return nullptr;
    return &lib_->Desc().types[i];
}

HRESULT TypeInfoImpl::GetRefTypeInfo(HREFTYPE ref, ITypeInfo** info) {
    if (!info)
        return E_INVALIDARG;
    *info = nullptr;
    // Undoes the packing of GetRefTypeOfImplType: 0x20001 gives owner 2 and index 1. The owner
    // need not be this type, so any info of the library can resolve a reference made by another.
    UINT owner = ref >> 16, index = ref & 0xFFFF;
    if (owner >= lib_->Desc().types.size())
        return TYPE_E_ELEMENTNOTFOUND;
    const TypeDesc& t = lib_->Desc().types[owner];
    if (index >= t.implTypes.size())
        return TYPE_E_ELEMENTNOTFOUND;
    // Only types of this library can be found; for an interface from elsewhere the answer is
    // TYPE_E_ELEMENTNOTFOUND with a null info.
    return lib_->GetTypeInfoOfGuid(t.implTypes[index].iid, info);
}

HRESULT TypeInfoImpl::GetContainingTypeLib(ITypeLib** lib, UINT* index) {
    // Both outputs are optional. The library pointer carries its own reference, which the caller
    // has to release.
    if (lib) {
        *lib = lib_;
        lib_->AddRef();
    }
    if (index)
        *index = index_;
    return S_OK;
}

} // namespace

HRESULT CreateTypeLibFromDesc(const TypeLibDesc& desc, ITypeLib** lib) {
    if (!lib)
        return E_POINTER;
    auto* impl = new (std::nothrow) TypeLibImpl(desc);
    if (!impl)
        return E_OUTOFMEMORY;
    // Raises the count from zero to one, the reference handed to the caller. Its matching Release
    // destroys the library if no others remain.
    impl->AddRef();
    *lib = impl;
    return S_OK;
}

} // namespace com
