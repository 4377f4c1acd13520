// transformNode: XSLT 1.0 through libxslt, with every file and network access forbidden.
#include "platform/text/Text.h"
#include "platform/xml/XmlInternal.h"

#include <libexslt/exslt.h>
#include <libxslt/documents.h>
#include <libxslt/extensions.h>
#include <libxslt/extra.h>
#include <libxslt/imports.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xslt.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <mutex>

namespace MSXML2 {

using namespace xml::detail;

namespace {

xsltSecurityPrefsPtr Forbidding() {
    static xsltSecurityPrefsPtr prefs = [] {
        xsltSecurityPrefsPtr p = xsltNewSecurityPrefs();
        xsltSetSecurityPrefs(p, XSLT_SECPREF_READ_FILE, xsltSecurityForbid);
        xsltSetSecurityPrefs(p, XSLT_SECPREF_WRITE_FILE, xsltSecurityForbid);
        xsltSetSecurityPrefs(p, XSLT_SECPREF_CREATE_DIRECTORY, xsltSecurityForbid);
        xsltSetSecurityPrefs(p, XSLT_SECPREF_READ_NETWORK, xsltSecurityForbid);
        xsltSetSecurityPrefs(p, XSLT_SECPREF_WRITE_NETWORK, xsltSecurityForbid);
        return p;
    }();
    return prefs;
}

struct Errors {
    std::string text;
};

// libxslt's generic error handler is process-wide: it writes to the calling thread's collector.
thread_local Errors* tCollector = nullptr;

void CollectError(void* ctx, const char* msg, ...) {
    auto* errors = ctx ? static_cast<Errors*>(ctx) : tCollector;
    if (!errors)
        return;
    char buf[512];
    va_list args;
    va_start(args, msg);
    std::vsnprintf(buf, sizeof buf, msg, args);
    va_end(args);
    if (errors->text.size() < 2000)
        errors->text += buf;
}

// document(), xsl:import and xsl:include never load anything.
xmlDocPtr RefuseLoad(const xmlChar*, xmlDictPtr, int, void*, xsltLoadType) {
    return nullptr;
}

void InitXslt() {
    static std::once_flag once;
    std::call_once(once, [] {
        xsltInit();
        exsltRegisterAll();
        // The node-set() extension of the original's processor.
        xsltRegisterExtModuleFunction(
            BAD_CAST "node-set", BAD_CAST "urn:schemas-microsoft-com:xslt", xsltFunctionNodeSet);
        xsltSetDefaultSecurityPrefs(Forbidding());
        xsltSetGenericErrorFunc(nullptr, CollectError);
        xsltSetLoaderFunc(RefuseLoad);
    });
}

// Drops the declaration kept as a processing instruction, so no result gets two.
xmlDocPtr WithoutDeclaration(xmlDocPtr doc) {
    if (!doc)
        return nullptr;
    for (xmlNodePtr c = doc->children; c; c = c->next)
        if (c->type == XML_PI_NODE && xmlStrEqual(c->name, BAD_CAST "xml")) {
            xmlUnlinkNode(c);
            xmlFreeNode(c);
            break;
        }
    return doc;
}

// A document holding a copy of `node` (a document, or the subtree of an element).
xmlDocPtr CopyAsDocument(xmlNodePtr node) {
    if (node->type == XML_DOCUMENT_NODE)
        return WithoutDeclaration(xmlCopyDoc(reinterpret_cast<xmlDocPtr>(node), 1));
    if (node->type != XML_ELEMENT_NODE)
        return nullptr;
    if (node->doc && xmlDocGetRootElement(node->doc) == node)
        return WithoutDeclaration(xmlCopyDoc(node->doc, 1));
    xmlDocPtr doc = xmlNewDoc(BAD_CAST "1.0");
    if (!doc)
        return nullptr;
    xmlNodePtr copy = xmlDocCopyNode(node, doc, 1);
    if (!copy) {
        xmlFreeDoc(doc);
        return nullptr;
    }
    xmlDocSetRootElement(doc, copy);
    return doc;
}

struct Compiled {
    std::unique_ptr<xsltStylesheet, void (*)(xsltStylesheetPtr)> style{nullptr, xsltFreeStylesheet};
    std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> result{nullptr, xmlFreeDoc};
};

Compiled Run(xmlNodePtr source, IXMLDOMNode* stylesheet) {
    InitXslt();
    EnsureLibxml();
    if (!stylesheet)
        xml::ThrowXmlError(E_INVALIDARG, "no stylesheet");
    Errors errors;
    tCollector = &errors;
    struct Restore {
        ~Restore() { tCollector = nullptr; }
    } restore;
    Compiled c;
    xmlDocPtr styleDoc = CopyAsDocument(DomAccess::NodeOf(stylesheet));
    if (!styleDoc)
        xml::ThrowXmlError(xml::XML_E_XSLT, "the stylesheet is not a document or element");
    c.style.reset(xsltParseStylesheetDoc(styleDoc));
    if (!c.style || c.style->errors) {
        if (!c.style)
            xmlFreeDoc(styleDoc);
        xml::ThrowXmlError(xml::XML_E_XSLT, "stylesheet error: " + errors.text);
    }
    std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> input(CopyAsDocument(source), xmlFreeDoc);
    if (!input)
        xml::ThrowXmlError(xml::XML_E_XSLT, "only documents and elements can be transformed");
    std::unique_ptr<xsltTransformContext, void (*)(xsltTransformContextPtr)> ctxt(
        xsltNewTransformContext(c.style.get(), input.get()), xsltFreeTransformContext);
    if (!ctxt)
        xml::ThrowXmlError(E_OUTOFMEMORY, "out of memory");
    xsltSetCtxtSecurityPrefs(Forbidding(), ctxt.get());
    xsltSetTransformErrorFunc(ctxt.get(), &errors, CollectError);
    c.result.reset(
        xsltApplyStylesheetUser(c.style.get(), input.get(), nullptr, nullptr, nullptr, ctxt.get()));
    if (!c.result || ctxt->state == XSLT_STATE_ERROR || ctxt->state == XSLT_STATE_STOPPED)
        xml::ThrowXmlError(xml::XML_E_XSLT, "transform error: " + errors.text);
    return c;
}

} // namespace

std::u16string IXMLDOMNode::transformNode(IXMLDOMNode* stylesheet) const {
    Compiled c = Run(DomAccess::NodeOf(this), stylesheet);
    xmlChar* bytes = nullptr;
    int size = 0;
    if (xsltSaveResultToString(&bytes, &size, c.result.get(), c.style.get()) < 0)
        xml::ThrowXmlError(xml::XML_E_XSLT, "the result cannot be serialised");
    std::string out(bytes ? C(bytes) : "", bytes ? static_cast<size_t>(size) : 0);
    xmlFree(bytes);
    const xmlChar* encoding = nullptr;
    XSLT_GET_IMPORT_PTR(encoding, c.style.get(), encoding);
    if (encoding && !text::EqualsNoCase(C(encoding), "UTF-8")) {
        std::optional<std::string> decoded = text::DecodeToUtf8(out, C(encoding));
        if (decoded)
            out = std::move(*decoded);
    }
    return ToUtf16(out);
}

void IXMLDOMNode::transformNodeToObject(IXMLDOMNode* stylesheet, IXMLDOMDocument* output) const {
    if (!output)
        xml::ThrowXmlError(E_INVALIDARG, "no output document");
    Compiled c = Run(DomAccess::NodeOf(this), stylesheet);
    xmlDocPtr to = DomAccess::StateOf(output).doc;
    while (xmlNodePtr old = to->children) {
        xmlUnlinkNode(old);
        FreeIfUnreferenced(old);
    }
    for (xmlNodePtr n = c.result->children; n; n = n->next) {
        if (n->type == XML_DTD_NODE)
            continue;
        xmlNodePtr copy = xmlDocCopyNode(n, to, 1);
        if (!copy)
            xml::ThrowXmlError(E_OUTOFMEMORY, "out of memory");
        LinkChild(reinterpret_cast<xmlNodePtr>(to), copy, nullptr);
    }
}

} // namespace MSXML2
