/*
 * Checks the basic COM types through the runtime calls and the C++ wrappers over them: GUID text,
 * BSTR, VARIANT, SAFEARRAY, QueryInterface and the failed-call handler. The recurring theme is
 * ownership: a copy must have its own string or array, and raw values are freed by hand while the
 * com wrappers free theirs. Refused calls are checked for their exact error code and often for
 * leaving the output as it was. The tests share no fixture, but the last one swaps a handler that
 * outlives a single call and puts the earlier one back.
 */
#include "platform/com/Com.h"
#include "platform/text/Text.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

TEST(Guid, ParsesAndPrintsTheRegistrySpelling) {
    // The constexpr variable forces parsing at compile time. The input mixes upper and lower case
    // on purpose, while printing gives upper case throughout.
    constexpr GUID g = com::MakeGuid("{0a1b2c3d-4E5F-6a7b-8C9D-aabbccddeeff}");
    EXPECT_EQ(g.Data1, 0x0A1B2C3Du);
    EXPECT_EQ(g.Data2, 0x4E5F);
    EXPECT_EQ(g.Data3, 0x6A7B);
    EXPECT_EQ(g.Data4[0], 0x8C);
    EXPECT_EQ(g.Data4[7], 0xFF);
    EXPECT_EQ(com::GuidToString(g), "{0A1B2C3D-4E5F-6A7B-8C9D-AABBCCDDEEFF}");

    // 32 hex digits, 4 dashes and 2 braces make 38 characters, and the NUL makes 39. The returned
    // count includes that NUL.
    OLECHAR buf[39];
    EXPECT_EQ(StringFromGUID2(g, buf, 39), 39);
    CLSID back{};
    EXPECT_EQ(CLSIDFromString(buf, &back), S_OK);
    EXPECT_TRUE(IsEqualGUID(back, g));
    EXPECT_EQ(StringFromGUID2(g, buf, 38), 0); // no room for the NUL
    // The refused call with room for 38 must leave the buffer alone: the text from the earlier
    // successful call still parses here.
    EXPECT_EQ(IIDFromString(buf, &back), S_OK);
}

TEST(Guid, MalformedStringsAreRefused) {
    const char16_t* bad[] = {
        u"",
        u"{}",
        u"{0A1B2C3D-4E5F-6A7B-8C9D-AABBCCDDEEF}",   // short
        u"{0A1B2C3D-4E5F-6A7B-8C9D-AABBCCDDEEFF0}", // long
        u"{0A1B2C3D-4E5F-6A7B-8C9DAAABBCCDDEEFF}",  // dash moved
        u"{0A1B2C3D-4E5F-6A7B-8C9D-AABBCCDDEEFG}",  // not hex
        u"{0A1B2C3D-4E5F-6A7B-8C9D-AABBCCDDEE\u00C4F}",
        u"(0A1B2C3D-4E5F-6A7B-8C9D-AABBCCDDEEFF)",
    };
    // Both parsers must refuse the same strings but with different codes, so neither can simply
    // return the other's result.
    for (const char16_t* s : bad) {
        CLSID c{};
        IID i{};
        std::string utf8 = text::Utf16ToUtf8(s);
        EXPECT_EQ(CLSIDFromString(s, &c), CO_E_CLASSSTRING) << utf8;
        EXPECT_EQ(IIDFromString(s, &i), E_INVALIDARG) << utf8;
    }
}

TEST(Guid, CreatedGuidsDiffer) {
    GUID a, b;
    ASSERT_EQ(CoCreateGuid(&a), S_OK);
    ASSERT_EQ(CoCreateGuid(&b), S_OK);
    EXPECT_NE(a, b);
}

struct IProbe : IUnknown {
    static constexpr IID Iid = com::MakeGuid("{6C0A1F3E-2B7D-4E59-9A41-0D3C5B8E7F12}");
};

// Lives on the stack, so Release only counts down and does not delete. The count starts at 1 for
// the variable itself.
struct Probe final : IProbe {
    ULONG refs = 1;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** ppv) override {
        return com::QueryOne<IProbe>(this, iid, ppv);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
};

TEST(Unknown, QueryOneAnswersItsInterfaceAndIUnknownOnly) {
    Probe probe;
    void* out = &probe;
    EXPECT_EQ(probe.QueryInterface(IID_IUnknown, &out), S_OK);
    EXPECT_EQ(out, static_cast<IProbe*>(&probe));
    EXPECT_EQ(probe.QueryInterface(IProbe::Iid, &out), S_OK);
    // The initial reference plus one for each of the two successful queries.
    EXPECT_EQ(probe.refs, 3u);
    // out still holds the pointer from the previous query, so the null check below proves that a
    // refusal clears it.
    EXPECT_EQ(probe.QueryInterface(IID_IDispatch, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(probe.QueryInterface(IID_IUnknown, nullptr), E_POINTER);
    // Neither the unknown interface nor the null output pointer may add a reference.
    EXPECT_EQ(probe.refs, 3u);
}

TEST(Bstr, LengthPrefixAndTerminator) {
    BSTR s = SysAllocString(u"abc");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(SysStringLen(s), 3u);
    // The prefix counts bytes: 3 characters of 2 bytes give 6. The terminator at s[3] is in
    // neither length.
    EXPECT_EQ(SysStringByteLen(s), 6u);
    EXPECT_EQ(s[3], 0);
    SysFreeString(s);

    // With a NUL in the middle, the length has to come from the prefix; scanning for a terminator
    // would stop at 1.
    const char16_t withNul[] = {u'a', 0, u'b'};
    s = SysAllocStringLen(withNul, 3);
    EXPECT_EQ(SysStringLen(s), 3u);
    EXPECT_EQ(com::BstrView(s), std::u16string_view(withNul, 3));
    SysFreeString(s);

    s = SysAllocStringByteLen("xyz", 3); // odd byte count
    EXPECT_EQ(SysStringByteLen(s), 3u);
    // 3 bytes hold one whole 2-byte character, so the character length rounds down while the byte
    // length keeps the odd byte.
    EXPECT_EQ(SysStringLen(s), 1u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(s), 3), "xyz");
    SysFreeString(s);

    // A null BSTR stands for an empty string: its length is 0, and freeing it does nothing.
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    SysFreeString(nullptr);
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
}

TEST(Bstr, ReallocFromItsOwnText) {
    BSTR s = SysAllocString(u"hello world");
    // The source points into the string being replaced, so its text must be copied before the old
    // block is freed. Offset 6 skips "hello " and leaves "world".
    ASSERT_TRUE(SysReAllocString(&s, s + 6));
    EXPECT_EQ(com::BstrView(s), u"world");
    // The same overlap with an explicit length: the first 2 characters of "world" remain.
    ASSERT_TRUE(SysReAllocStringLen(&s, s, 2));
    EXPECT_EQ(com::BstrView(s), u"wo");
    SysFreeString(s);
}

TEST(Bstr, HolderOwnsAndConverts) {
    com::Bstr a("Привет");
    EXPECT_EQ(a.Utf8(), "Привет");
    // Length counts UTF-16 units, so six Cyrillic letters give 6 although they take 12 bytes in
    // UTF-8.
    EXPECT_EQ(a.Length(), 6u);
    com::Bstr b = a;
    EXPECT_NE(a.Get(), b.Get());
    EXPECT_TRUE(a == b);
    // Detach hands the string to raw and leaves b empty; Attach then makes c the owner. The string
    // thus has one owner at a time and is freed once.
    BSTR raw = b.Detach();
    EXPECT_EQ(b.Get(), nullptr);
    com::Bstr c;
    c.Attach(raw);
    EXPECT_EQ(c.Str(), u"Привет");
    BSTR* slot = &c; // [out] use frees the old text
    EXPECT_EQ(*slot, nullptr);
    *slot = SysAllocString(u"x");
    EXPECT_EQ(c.View(), u"x");
}

TEST(Variant, CopyAndClearOwnTheirContents) {
    com::Variant a(u"text");
    com::Variant b = a;
    EXPECT_EQ(b.vt, VT_BSTR);
    EXPECT_NE(a.bstrVal, b.bstrVal);
    EXPECT_EQ(com::BstrView(b.bstrVal), u"text");
    // Assigning over a string variant must release that string and take the new type. The text in
    // a is a separate allocation and is not affected.
    b = com::Variant(5);
    EXPECT_EQ(b.vt, VT_I4);
    EXPECT_EQ(com::Variant(5L).vt, VT_I4); // a 64-bit long that fits stays 32-bit
    // 2 to the power 40 does not fit in 32 bits, so the type widens to VT_I8.
    EXPECT_EQ(com::Variant(1L << 40).vt, VT_I8);
    // A plain VARIANT has no destructor. It needs VariantInit before VariantCopy, which clears the
    // destination first, and VariantClear at the end to free the copied string.
    VARIANT raw;
    VariantInit(&raw);
    EXPECT_EQ(VariantCopy(&raw, &a), S_OK);
    EXPECT_EQ(VariantClear(&raw), S_OK);
    EXPECT_EQ(raw.vt, VT_EMPTY);
}

// One conversion with its expected outcome. For a failing case only hr matters, and text is left
// empty.
struct ChangeCase {
    com::Variant from;
    VARTYPE to;
    USHORT flags;
    HRESULT hr;
    std::u16string text; // expected text for VT_BSTR, else the value written as text
};

TEST(Variant, ChangeTypeToAndFromText) {
    const ChangeCase cases[] = {
        // to text
        {com::Variant(-42), VT_BSTR, 0, S_OK, u"-42"},
        {com::Variant(SHORT(7)), VT_BSTR, 0, S_OK, u"7"},
        {com::Variant(BYTE(255)), VT_BSTR, 0, S_OK, u"255"},
        {com::Variant(UINT(4000000000u)), VT_BSTR, 0, S_OK, u"4000000000"},
        {com::Variant(2.5), VT_BSTR, 0, S_OK, u"2.5"},
        {com::Variant(0.1), VT_BSTR, 0, S_OK, u"0.1"},
        {com::Variant(1e20), VT_BSTR, 0, S_OK, u"1E+20"},
        {com::Variant(true), VT_BSTR, 0, S_OK, u"-1"},
        {com::Variant(false), VT_BSTR, 0, S_OK, u"0"},
        {com::Variant(true), VT_BSTR, VARIANT_ALPHABOOL, S_OK, u"True"},
        {com::Variant(), VT_BSTR, 0, S_OK, u""},
        // from text
        {com::Variant(u" 123 "), VT_I4, 0, S_OK, u"123"},
        {com::Variant(u"+5"), VT_I2, 0, S_OK, u"5"},
        {com::Variant(u"2.5"), VT_I4, 0, S_OK, u"2"}, // half to even
        {com::Variant(u"3.5"), VT_I4, 0, S_OK, u"4"},
        {com::Variant(u"-1.25"), VT_R8, 0, S_OK, u"-1.25"},
        {com::Variant(u"1e3"), VT_I4, 0, S_OK, u"1000"},
        {com::Variant(u"true"), VT_BOOL, 0, S_OK, u"-1"},
        {com::Variant(u"FALSE"), VT_BOOL, 0, S_OK, u"0"},
        {com::Variant(u"2"), VT_BOOL, 0, S_OK, u"-1"},
        {com::Variant(u"300"), VT_UI1, 0, DISP_E_OVERFLOW, u""},
        {com::Variant(u"-1"), VT_UI4, 0, DISP_E_OVERFLOW, u""},
        {com::Variant(u"40000"), VT_I2, 0, DISP_E_OVERFLOW, u""},
        {com::Variant(u"abc"), VT_I4, 0, DISP_E_TYPEMISMATCH, u""},
        {com::Variant(u""), VT_I4, 0, DISP_E_TYPEMISMATCH, u""},
        {com::Variant(u"12abc"), VT_R8, 0, DISP_E_TYPEMISMATCH, u""},
        {com::Variant(u"1,5"), VT_R8, 0, DISP_E_TYPEMISMATCH, u""},
        {com::Variant(u"yes"), VT_BOOL, 0, DISP_E_TYPEMISMATCH, u""},
        {com::Variant(u"1e999"), VT_R8, 0, DISP_E_OVERFLOW, u""},
    };
    for (const ChangeCase& c : cases) {
        // Starts as a string so that a failed conversion can be seen to have left the destination
        // alone.
        com::Variant out(u"untouched");
        HRESULT hr = VariantChangeType(&out, &c.from, c.flags, c.to);
        std::string label = c.from.ToUtf8() + " -> " + std::to_string(c.to);
        ASSERT_EQ(hr, c.hr) << label;
        if (FAILED(hr)) {
            EXPECT_EQ(out.vt, VT_BSTR) << label; // left as it was
            continue;
        }
        ASSERT_EQ(out.vt, c.to) << label;
        // Results of different types are compared in one way, by turning them into text with no
        // flags. Text "2" to VT_BOOL gives true, for example, which then reads "-1".
        com::Variant asText;
        ASSERT_EQ(VariantChangeType(&asText, &out, 0, VT_BSTR), S_OK) << label;
        EXPECT_EQ(com::BstrView(asText.bstrVal), c.text) << label;
    }
}

TEST(Variant, ChangeTypeInPlaceAndThroughReferences) {
    com::Variant v(u"17");
    // Source and destination are the same variant, so the string has to be read before the
    // destination is cleared.
    ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_I4), S_OK);
    EXPECT_EQ(v.vt, VT_I4);
    EXPECT_EQ(v.lVal, 17);

    LONG target = 99;
    VARIANT ref;
    VariantInit(&ref);
    // The variant holds a pointer to target, not a value of its own. Conversion must follow plVal
    // to find 99, and ref has nothing to free.
    ref.vt = VT_I4 | VT_BYREF;
    ref.plVal = &target;
    com::Variant text;
    ASSERT_EQ(VariantChangeType(&text, &ref, 0, VT_BSTR), S_OK);
    EXPECT_EQ(com::BstrView(text.bstrVal), u"99");

    VARIANT null;
    VariantInit(&null);
    null.vt = VT_NULL;
    EXPECT_EQ(VariantChangeType(&text, &null, 0, VT_BSTR), DISP_E_TYPEMISMATCH);
    // A by-reference type is valid as a source, as above, but not as the type to convert to.
    EXPECT_EQ(VariantChangeType(&text, &v, 0, VT_I4 | VT_BYREF), DISP_E_BADVARTYPE);
}

TEST(Variant, CurrencyIsScaledByTenThousand) {
    com::Variant text(u"1.5");
    com::Variant cy;
    ASSERT_EQ(VariantChangeType(&cy, &text, 0, VT_CY), S_OK);
    // 1.5 * 10000 = 15000. The other way, -123456789 becomes -12345.6789, and 50000 prints as "5"
    // with no trailing zeros.
    EXPECT_EQ(cy.cyVal.int64, 15000);
    cy.cyVal.int64 = -123456789;
    ASSERT_EQ(VariantChangeType(&text, &cy, 0, VT_BSTR), S_OK);
    EXPECT_EQ(com::BstrView(text.bstrVal), u"-12345.6789");
    cy.cyVal.int64 = 50000;
    ASSERT_EQ(VariantChangeType(&text, &cy, 0, VT_BSTR), S_OK);
    EXPECT_EQ(com::BstrView(text.bstrVal), u"5");
    // The packing an audio parameter uses: high and low 32-bit halves.
    cy.cyVal.int64 = (5ll << 32) + 7;
    EXPECT_EQ(cy.cyVal.Hi, 5);
    EXPECT_EQ(cy.cyVal.Lo, 7u);
}

TEST(SafeArray, ImageArrayHasBoundsAndColumnMajorData) {
    const LONG width = 3, height = 2;
    // The dimensions are bytes per pixel, columns and rows. The first one varies fastest in
    // memory, so the 4 bytes of a pixel lie together and pixels follow along a row.
    SAFEARRAYBOUND bounds[] = {
        {4, 0}, {static_cast<ULONG>(width), 0}, {static_cast<ULONG>(height), 0}};
    SAFEARRAY* psa = SafeArrayCreate(VT_UI1, 3, bounds);
    ASSERT_NE(psa, nullptr);
    EXPECT_EQ(SafeArrayGetDim(psa), 3u);
    EXPECT_EQ(SafeArrayGetElemsize(psa), 1u);
    LONG lo = -1, hi = -1;
    ASSERT_EQ(SafeArrayGetLBound(psa, 2, &lo), S_OK);
    ASSERT_EQ(SafeArrayGetUBound(psa, 2, &hi), S_OK);
    EXPECT_EQ(hi - lo + 1, width);
    ASSERT_EQ(SafeArrayGetUBound(psa, 3, &hi), S_OK);
    EXPECT_EQ(hi + 1, height);
    // Dimensions are numbered from 1, so for this array both 4 and 0 are out of range.
    EXPECT_EQ(SafeArrayGetUBound(psa, 4, &hi), DISP_E_BADINDEX);
    EXPECT_EQ(SafeArrayGetUBound(psa, 0, &hi), DISP_E_BADINDEX);

    BYTE* data = nullptr;
    ASSERT_EQ(SafeArrayAccessData(psa, reinterpret_cast<void**>(&data)), S_OK);
    // Each of the 4 * 3 * 2 = 24 bytes is set to its own offset, so an element read back later
    // tells where it was found.
    for (LONG i = 0; i < 4 * width * height; ++i)
        data[i] = static_cast<BYTE>(i);
    // Access to the data holds a lock, and an array must not be destroyed while data points into
    // it. The same call succeeds once the lock is released.
    EXPECT_EQ(SafeArrayDestroy(psa), DISP_E_ARRAYISLOCKED);
    ASSERT_EQ(SafeArrayUnaccessData(psa), S_OK);

    LONG at[] = {2, 1, 1}; // byte 2 of pixel (1, 1)
    BYTE b = 0;
    ASSERT_EQ(SafeArrayGetElement(psa, at, &b), S_OK);
    // Offset 2 + 4 * (1 + 3 * 1) = 18.
    EXPECT_EQ(b, 2 + 4 * (1 + width * 1));
    // Columns run from 0 to 2, so index 3 is the first one outside.
    LONG outside[] = {0, width, 0};
    EXPECT_EQ(SafeArrayGetElement(psa, outside, &b), DISP_E_BADINDEX);
    EXPECT_EQ(SafeArrayDestroy(psa), S_OK);
    EXPECT_EQ(SafeArrayCreate(VT_UI1, 0, bounds), nullptr);
    EXPECT_EQ(SafeArrayCreate(VT_EMPTY, 1, bounds), nullptr);
}

TEST(SafeArray, OwnsItsStringsAndCopiesDeeply) {
    // The lower bound is 5 and there are 2 elements, so the valid indexes are 5 and 6.
    SAFEARRAY* psa = SafeArrayCreateVector(VT_BSTR, 5, 2);
    ASSERT_NE(psa, nullptr);
    LONG ub = 0;
    ASSERT_EQ(SafeArrayGetUBound(psa, 1, &ub), S_OK);
    EXPECT_EQ(ub, 6);
    com::Bstr hello(u"hello");
    LONG i5[] = {5}, i6[] = {6};
    ASSERT_EQ(SafeArrayPutElement(psa, i5, hello.Get()), S_OK);
    ASSERT_EQ(SafeArrayPutElement(psa, i5, hello.Get()), S_OK); // replaces, frees the old
    // SafeArrayGetElement gives the caller a new string, which is why each non-null result is
    // freed here. An element that was not set reads as null.
    BSTR got = nullptr;
    ASSERT_EQ(SafeArrayGetElement(psa, i5, &got), S_OK);
    EXPECT_NE(got, hello.Get());
    EXPECT_EQ(com::BstrView(got), u"hello");
    SysFreeString(got);
    ASSERT_EQ(SafeArrayGetElement(psa, i6, &got), S_OK);
    EXPECT_EQ(got, nullptr);

    // v takes over psa, so the test must not destroy the array itself. Copying v has to duplicate
    // the array and the strings in it, or both destructors would free the same memory.
    com::Variant v;
    v.vt = VT_ARRAY | VT_BSTR;
    v.parray = psa;
    com::Variant copy = v;
    ASSERT_NE(copy.parray, v.parray);
    ASSERT_EQ(SafeArrayGetElement(copy.parray, i5, &got), S_OK);
    EXPECT_EQ(com::BstrView(got), u"hello");
    SysFreeString(got);
    com::Variant text;
    EXPECT_EQ(VariantChangeType(&text, &v, 0, VT_BSTR), DISP_E_TYPEMISMATCH);
    // Both variants free their own array.
}

TEST(FailedCall, HandlerAnswersAndStopThrows) {
    std::vector<std::string> seen;
    com::FailedCallAnswer answer = com::FailedCallAnswer::Continue;
    // The lambda captures seen and answer by reference. Changing answer later therefore changes
    // what the handler returns, and the handler must be replaced before these locals go away.
    auto previous = com::SetFailedCallHandler([&](const com::FailedCall& call) {
        seen.push_back(call.Message());
        return answer;
    });
    EXPECT_EQ(com::CheckCall(S_OK, "IFoo::Bar"), S_OK);
    EXPECT_TRUE(seen.empty());
    // With Continue the failure is reported to the handler and the code comes back to the caller
    // unchanged.
    EXPECT_EQ(com::CheckCall(E_FAIL, "IFoo::Bar"), E_FAIL);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_NE(seen[0].find("IFoo::Bar"), std::string::npos);
    EXPECT_NE(seen[0].find("0x80004005"), std::string::npos);
    // From here on a failed call throws ComError carrying the original code instead of returning
    // it.
    answer = com::FailedCallAnswer::Stop;
    try {
        com::CheckCall(REGDB_E_CLASSNOTREG, "CoCreateInstance");
        ADD_FAILURE() << "no exception";
    } catch (const com::ComError& e) {
        EXPECT_EQ(e.Error(), REGDB_E_CLASSNOTREG);
    }
    com::SetFailedCallHandler(previous);
}

} // namespace
