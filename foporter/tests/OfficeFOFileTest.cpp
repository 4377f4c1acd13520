/*
 * Drives the FO converter object through its COM surface: first as a COfficeFOFile made directly
 * and given an enciphered stylesheet, then as an instance created by its registered name. The
 * direct tests go from a package folder to base64 text or a saved file, decipher that with the
 * object's own session key and look for the expected values in the FO. The registered tests check
 * result codes, the key answered under "Password", dispatch ids and the interfaces offered. Both
 * kinds share a fixture that registers the modules and initialises COM before an object is
 * created.
 */
#include "foporter/OfficeFOFile.h"
#include "foporter/Encipherment.h"
#include "foporter/StylesheetResource.h"
#include "foporter/buildtools/KeyFiles.h"
#include "foporter/tests/ComTestSupport.h"
#include "platform/com/Dispatch.h"
#include "platform/text/Text.h"
#include "services/mediacore/MediaCore.h"

#include <gtest/gtest.h>

using namespace foporter_test;

namespace {

// Echoes the properties and the document text through the Part key.
const char kEchoStylesheet[] = R"(<?xml version="1.0" encoding="utf-8"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:oox="urn:oox" xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">
  <xsl:output method="xml" encoding="utf-8" indent="no"/>
  <xsl:key name="Part" match="/oox:package/oox:part" use="@oox:name"/>
  <xsl:variable name="ruv-properties-fofilename" select="key('Part', 'RuvProperties')/oox:RuvProperties/oox:OutputFOFileName/@value"/>
  <xsl:variable name="ruv-properties-temp-directory" select="key('Part', 'RuvProperties')/oox:RuvProperties/oox:TemploraryDirectory/@value"/>
  <xsl:template match="/oox:package">
    <echo name="{$ruv-properties-fofilename}" dir="{$ruv-properties-temp-directory}"
          parts="{count(oox:part)}"><xsl:value-of select="key('Part', 'word/document.xml')//w:t"/></echo>
  </xsl:template>
</xsl:stylesheet>
)";

// Uses EXPECT because ASSERT cannot be used in a function that returns a value: a failed read
// marks the test as failed, but the caller still goes on with whatever text came back.
std::string DecoderRecord() {
    std::string record;
    EXPECT_TRUE(foporter::ReadKeyFile(FOPORTER_DECODER_RECORD, record));
    return record;
}

// Works only with the session key of the object that produced the text: DecipherBytes turns base64
// into plain bytes, and DecipheredText then reads those bytes as UTF-16.
std::u16string Decipher(const std::vector<uint8_t>& key, std::string_view base64) {
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(foporter::DecipherBytes(key, base64, bytes));
    return foporter::DecipheredText(bytes);
}

// The bytes of a "Password" answer.
std::vector<uint8_t> WrappedBytes(const VARIANT& v) {
    com::ComPtr<IKivMediaData> media;
    if (v.vt != VT_UNKNOWN || !v.punkVal ||
        FAILED(v.punkVal->QueryInterface(IID_IKivMediaData, reinterpret_cast<void**>(&media)))) {
        // An answer of another type, a null pointer or an object without IKivMediaData gives an
        // empty vector. Two such answers would compare equal, so a test has to check for emptiness
        // before it compares.
        return {};
    }
    BYTE* buffer = nullptr;
    LONG size = 0;
    media->get_Buffer(&buffer);
    media->get_DataSize(&size);
    // The bytes are copied, so the result does not depend on the media reference, which ends with
    // this function.
    return std::vector<uint8_t>(buffer, buffer + size);
}

class OfficeFOFileTest : public ::testing::Test {
protected:
    // Runs once for a suite, not once for a test. RegisteredObjectTest inherits the pair, so its
    // suite registers and initialises again, and each CoInitialize is matched by one
    // CoUninitialize.
    static void SetUpTestSuite() {
        RegisterModules();
        CoInitialize(nullptr);
    }
    static void TearDownTestSuite() { CoUninitialize(); }
};

// One object goes through the whole sequence: no stylesheet, a loaded one, conversion to text,
// conversion to a file, and a failed reload. The order matters, since each step relies on the
// state the one before it left.
TEST_F(OfficeFOFileTest, ContractWithATinyStylesheet) {
    com::ComPtr<COfficeFOFile> object = com::MakeObject<COfficeFOFile>();
    ASSERT_TRUE(object);
    EXPECT_FALSE(object->HasStylesheet()); // this test program carries no resource
    TempDir pkg, out;
    MakePackage(pkg.path(), "<w:p><w:r><w:t>Hello contract</w:t></w:r></w:p>");
    com::Bstr folder(pkg.path().string());
    BSTR text = nullptr;
    // The package is complete, so the failure can only come from the stylesheet that is not there
    // yet.
    EXPECT_EQ(object->GetFOXml(folder, &text), E_FAIL);

    std::string resource;
    // The same decoder record enciphers the stylesheet here and opens it in LoadStylesheetFrom;
    // the two calls have to agree on it.
    ASSERT_TRUE(foporter::EncipherStylesheet(DecoderRecord(), kEchoStylesheet, resource));
    ASSERT_EQ(object->LoadStylesheetFrom(resource, DecoderRecord()), S_OK);

    ASSERT_EQ(object->GetFOXml(folder, &text), S_OK);
    // The text is copied out by its BSTR length before SysFreeString releases it.
    std::string base64 = text::Utf16ToUtf8(std::u16string_view(text, SysStringLen(text)));
    SysFreeString(text);
    std::string fo = text::Utf16ToUtf8(Decipher(object->Encoder().SessionKey(), base64));
    EXPECT_NE(fo.find("Hello contract"), std::string::npos) << fo;
    EXPECT_NE(fo.find("dir=\"" + pkg.path().string() + "\""), std::string::npos) << fo;
    // GetFOXml takes no output file name, so the stylesheet sees an empty one, while the package
    // folder still reaches it as dir.
    EXPECT_NE(fo.find("name=\"\""), std::string::npos) << fo;
    // The two parts are word/document.xml and the added RuvProperties.
    EXPECT_NE(fo.find("parts=\"2\""), std::string::npos) << fo;

    fs::path target = out.path() / "book.fo";
    com::Bstr dst(target.string());
    ASSERT_EQ(object->SaveToFile(dst, folder, nullptr), S_OK);
    std::string file = ReadFile(target);
    // A text that already has \r\n line ends and has each \n expanded once more on writing would
    // hold \r\r\n.
    EXPECT_EQ(file.find("\r\r\n"), std::string::npos);
    std::string saved = text::Utf16ToUtf8(Decipher(object->Encoder().SessionKey(), file));
    // Only the last component of the target path reaches the stylesheet, not the whole path.
    EXPECT_NE(saved.find("name=\"book.fo\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("Hello contract"), std::string::npos);
    // Same key, same text form: the file is exactly what the encoder makes of the FO text.
    EXPECT_EQ(file, CXMLEncoder(object->Encoder()).Encode(text::Utf8ToUtf16(saved)));

    // A stylesheet whose key does not open fails to load and leaves none.
    std::string other = resource;
    // Flipping one bit of the sixth byte is enough to make the load fail. The stylesheet loaded
    // earlier must go as well, which the E_FAIL from SaveToFile below confirms.
    other[5] ^= 0x40;
    EXPECT_EQ(object->LoadStylesheetFrom(other, DecoderRecord()), E_FAIL);
    EXPECT_FALSE(object->HasStylesheet());
    EXPECT_EQ(object->SaveToFile(dst, folder, nullptr), E_FAIL);
}

// The stylesheet is loaded and the package is valid, so each failure has to come from the target:
// a directory that does not exist, a path that is itself a folder, and a device that takes no
// data.
TEST_F(OfficeFOFileTest, OutputFileThatCannotBeWrittenIsAFailure) {
    com::ComPtr<COfficeFOFile> object = com::MakeObject<COfficeFOFile>();
    std::string resource;
    ASSERT_TRUE(foporter::EncipherStylesheet(DecoderRecord(), kEchoStylesheet, resource));
    ASSERT_EQ(object->LoadStylesheetFrom(resource, DecoderRecord()), S_OK);
    TempDir pkg;
    MakePackage(pkg.path(), "<w:p/>");
    com::Bstr folder(pkg.path().string());
    com::Bstr missingDir((pkg.path() / "no/such/dir/out.fo").string());
    EXPECT_TRUE(FAILED(object->SaveToFile(missingDir, folder, nullptr)));
    com::Bstr aFolder(pkg.path().string());
    EXPECT_TRUE(FAILED(object->SaveToFile(aFolder, folder, nullptr)));
    // Opens, but nothing written reaches it.
    if (fs::exists("/dev/full")) {
        EXPECT_TRUE(FAILED(object->SaveToFile(com::Bstr(u"/dev/full"), folder, nullptr)));
    }
}

// Creates the object by its registered name for each test, so no state carries over between tests.
// The ASSERT in SetUp keeps a test body from running with a null file.
class RegisteredObjectTest : public OfficeFOFileTest {
protected:
    void SetUp() override { ASSERT_EQ(com::CreateInstance(u"foporter.OfficeFOFile", file), S_OK); }
    com::ComPtr<IOfficeFOFile> file;
};

TEST_F(RegisteredObjectTest, SimpleMethods) {
    com::Bstr a(u"a"), b(u"b"), c(u"c");
    EXPECT_EQ(file->LoadFromFile(a, b, c), E_NOTIMPL);
    com::Variant anything(42);
    EXPECT_EQ(file->SetAdditionalParam(a, anything), S_OK);
    // The known name with nowhere to put the answer gives S_FALSE, which still counts as success
    // for a caller that tests with SUCCEEDED.
    EXPECT_EQ(file->GetAdditionalParam(com::Bstr(u"Password"), nullptr), S_FALSE);
    VARIANT untouched;
    VariantInit(&untouched);
    untouched.vt = VT_I4;
    untouched.lVal = 7;
    // Parameter names are case-sensitive here: "password" is not "Password". The call still
    // succeeds and leaves the caller's VARIANT alone, which the VT_I4 and 7 set beforehand make
    // visible.
    EXPECT_EQ(file->GetAdditionalParam(com::Bstr(u"password"), &untouched), S_OK);
    EXPECT_EQ(untouched.vt, VT_I4);
    EXPECT_EQ(untouched.lVal, 7);
    BSTR out = nullptr;
    TempDir empty;
    EXPECT_EQ(file->GetFOXml(com::Bstr(empty.path().string()), nullptr), E_POINTER);
    // An empty folder is no error, and this object converts without the test having loaded a
    // stylesheet, unlike the one made directly above.
    EXPECT_EQ(file->GetFOXml(com::Bstr(empty.path().string()), &out), S_OK);
    SysFreeString(out);
}

TEST_F(RegisteredObjectTest, PasswordIsTheWrappedSessionKey) {
    VARIANT first, second;
    VariantInit(&first);
    VariantInit(&second);
    second.vt = VT_BSTR; // the type is set by the answer, whatever the caller put there
    second.bstrVal = nullptr;
    ASSERT_EQ(file->GetAdditionalParam(com::Bstr(u"Password"), &first), S_OK);
    ASSERT_EQ(file->GetAdditionalParam(com::Bstr(u"Password"), &second), S_OK);
    EXPECT_EQ(first.vt, VT_UNKNOWN);
    EXPECT_EQ(second.vt, VT_UNKNOWN);
    // Each call hands out a new object, yet the bytes compared below are equal: the key belongs to
    // the converter object and does not change between calls.
    EXPECT_NE(first.punkVal, second.punkVal);
    std::vector<uint8_t> a = WrappedBytes(first), b = WrappedBytes(second);
    ASSERT_FALSE(a.empty());
    EXPECT_LE(a.size(), 80u);
    EXPECT_EQ(a, b);

    std::string privateKey;
    ASSERT_TRUE(foporter::ReadKeyFile(FOPORTER_PRIVATE_KEY, privateKey));
    foporter::BigNumber p, q;
    ASSERT_TRUE(foporter::ParseKeyRecord(privateKey, p, q));
    std::vector<uint8_t> key;
    // The private record supplies p and q, and unwrapping with them must give back a 40-byte key
    // in which no byte is zero.
    ASSERT_TRUE(foporter::UnwrapBytes(a.data(), a.size(), p, q, foporter::BigNumber(65537), key));
    ASSERT_EQ(key.size(), 40u);
    for (uint8_t byte : key) {
        EXPECT_NE(byte, 0);
    }

    // Another object draws another key.
    com::ComPtr<IOfficeFOFile> other;
    ASSERT_EQ(com::CreateInstance(u"foporter.OfficeFOFile", other), S_OK);
    VARIANT third;
    VariantInit(&third);
    ASSERT_EQ(other->GetAdditionalParam(com::Bstr(u"Password"), &third), S_OK);
    EXPECT_NE(WrappedBytes(third), a);
    // Each answer holds a reference to its media object. WrappedBytes only reads the VARIANT, so
    // the references are given up here.
    VariantClear(&first);
    VariantClear(&second);
    VariantClear(&third);
}

TEST_F(RegisteredObjectTest, LateBinding) {
    com::ComPtr<IDispatch> disp;
    ASSERT_EQ(file.As(disp), S_OK);
    DISPID id = 0;
    // Unlike parameter names, method names are found without regard to case: "getfoxml" gives the
    // id of GetFOXml.
    EXPECT_EQ(com::GetDispatchId(disp.Get(), u"getfoxml", &id), S_OK);
    EXPECT_EQ(id, DISPID_GetFOXml);
    EXPECT_EQ(com::GetDispatchId(disp.Get(), u"GetAdditionalParam", &id), S_OK);
    EXPECT_EQ(id, DISPID_GetAdditionalParam);
    EXPECT_EQ(com::GetDispatchId(disp.Get(), u"SaveToFile", &id), DISP_E_UNKNOWNNAME);
    // The two template methods are reached through the vtable only.
    EXPECT_EQ(com::InvokeDispatch(disp.Get(), 2, DISPATCH_METHOD,
                                  {com::Variant(u"a"), com::Variant(u"b"), com::Variant(u"c")}),
              DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(com::InvokeDispatch(disp.Get(), 1, DISPATCH_METHOD, {}), DISP_E_MEMBERNOTFOUND);
    com::Variant result;
    // The VARIANT that GetAdditionalParam fills through a pointer in the vtable call becomes the
    // result here, so a late-bound caller passes only the name.
    EXPECT_EQ(com::InvokeDispatch(disp.Get(), DISPID_GetAdditionalParam, DISPATCH_METHOD,
                                  {com::Variant(u"Password")}, &result),
              S_OK);
    EXPECT_EQ(result.vt, VT_UNKNOWN);
    // A known id with too few arguments is told apart from an unknown id, which gave
    // DISP_E_MEMBERNOTFOUND above.
    EXPECT_EQ(com::InvokeDispatch(disp.Get(), DISPID_GetFOXml, DISPATCH_METHOD, {}),
              DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(com::InvokeDispatch(disp.Get(), DISPID_SetAdditionalParam, DISPATCH_METHOD,
                                  {com::Variant(u"x"), com::Variant(1)}),
              S_OK);
    com::ComPtr<ITypeInfo> info;
    EXPECT_EQ(disp->GetTypeInfo(0, 0, &info), S_OK);
    // There is one type description, at index 0; any index beyond it is refused.
    EXPECT_EQ(disp->GetTypeInfo(1, 0, &info), DISP_E_BADINDEX);
}

TEST_F(RegisteredObjectTest, InterfacesAnswered) {
    com::ComPtr<ISupportErrorInfo> errors;
    ASSERT_EQ(file.As(errors), S_OK);
    EXPECT_EQ(errors->InterfaceSupportsErrorInfo(IID_IOfficeFOFile), S_OK);
    // S_FALSE says that this interface gives no rich error information, not that it is absent: the
    // query for it just below succeeds.
    EXPECT_EQ(errors->InterfaceSupportsErrorInfo(IID_IRuvOfficeFileTemplate), S_FALSE);
    com::ComPtr<IRuvOfficeFileTemplate> base;
    EXPECT_EQ(file.As(base), S_OK);
    com::ComPtr<IProvideClassInfo2> classInfo;
    ASSERT_EQ(file.As(classInfo), S_OK);
    GUID source{};
    EXPECT_EQ(classInfo->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &source), S_OK);
    EXPECT_EQ(source, DIID__IOfficeFOFileEvents);
    com::ComPtr<IConnectionPointContainer> points;
    ASSERT_EQ(file.As(points), S_OK);
    com::ComPtr<IConnectionPoint> point;
    // Two outgoing interfaces have a connection point: the object's own events and the standard
    // property change notification.
    EXPECT_EQ(points->FindConnectionPoint(DIID__IOfficeFOFileEvents, &point), S_OK);
    EXPECT_EQ(points->FindConnectionPoint(IID_IPropertyNotifySink, &point), S_OK);
}

} // namespace
