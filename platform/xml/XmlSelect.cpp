// selectNodes: XPath 1.0 through libxml2, with the name tests of the default selection
// language rewritten to match qualified names as written.
#include "platform/xml/XmlInternal.h"

#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <memory>

namespace MSXML2 {

using namespace xml::detail;

namespace xmlselect {

namespace {

// Bytes from 0x80 up count as name characters, so a multi-byte UTF-8 name is never cut in the
// middle. The parameter is unsigned because a plain char may be negative and would fail that
// comparison.
bool NameStart(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80;
}
bool NameChar(unsigned char c) {
    return NameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}
bool Space(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

// Rewrites every name test "a" or "p:a" into "*[name()='a']" (attributes: "@*[name()=...]"),
// and "p:*" into "*[starts-with(name(),'p:')]", following the lexical rules of XPath 1.0 to
// tell name tests from function names, axis names and operator names.
std::string RewriteNameTests(const std::string& e) {
    // One pass, where each branch consumes at least one character and leaves `opener` set for the
    // next token. For "div div div" the first is a name test, the second an operator copied as it
    // is, the third a name test again.
    std::string out;
    size_t i = 0, n = e.size();
    // After one of these a name or '*' is a name test; after anything else, an operator.
    bool opener = true;
    while (i < n) {
        char c = e[i];
        if (Space(c)) {
            out += c;
            ++i;
            continue;
        }
        // Literals are copied whole so that words inside them are not rewritten. Without a closing
        // quote the rest of the expression is copied, and libxml2 gets to reject it.
        if (c == '\'' || c == '"') {
            size_t close = e.find(c, i + 1);
            if (close == std::string::npos)
                close = n - 1;
            out.append(e, i, close - i + 1);
            i = close + 1;
            opener = false;
            continue;
        }
        // Must come before the '.' branch, or ".5" would be taken for the context node followed by
        // a number.
        if ((c >= '0' && c <= '9') ||
            (c == '.' && i + 1 < n && e[i + 1] >= '0' && e[i + 1] <= '9')) {
            while (i < n && ((e[i] >= '0' && e[i] <= '9') || e[i] == '.'))
                out += e[i++];
            opener = false;
            continue;
        }
        if (c == '.') {
            out += c;
            ++i;
            if (i < n && e[i] == '.')
                out += e[i++];
            opener = false;
            continue;
        }
        if (c == ':' && i + 1 < n && e[i + 1] == ':') {
            out += "::";
            i += 2;
            opener = true;
            continue;
        }
        // A '-' arrives here only outside a name: "a-b" is consumed as one name, while "a - b" is
        // a subtraction.
        if (c == '@' || c == '(' || c == '[' || c == ',' || c == '/' || c == '|' || c == '+' ||
            c == '-' || c == '=' || c == '<' || c == '>' || c == '!') {
            out += c;
            ++i;
            opener = true;
            continue;
        }
        if (c == ')' || c == ']') {
            out += c;
            ++i;
            opener = false;
            continue;
        }
        if (c == '$') {
            out += c;
            ++i;
            while (i < n && (NameChar(static_cast<unsigned char>(e[i])) || e[i] == ':'))
                out += e[i++];
            opener = false;
            continue;
        }
        // In "* * *" the flag goes true, false, true, so the middle one is the multiplication.
        if (c == '*') {
            out += c;
            ++i;
            // A multiplication after a value, a wildcard name test otherwise.
            opener = !opener;
            continue;
        }
        if (NameStart(static_cast<unsigned char>(c))) {
            size_t start = i;
            while (i < n && NameChar(static_cast<unsigned char>(e[i])))
                ++i;
            bool wildcardPrefix = false;
            // A single colon joins prefix and local name; a double one is left in place, so that
            // "child::a" stops after "child" and is recognised as an axis below.
            if (i + 1 < n && e[i] == ':' && e[i + 1] != ':') {
                if (e[i + 1] == '*') {
                    wildcardPrefix = true;
                    i += 2;
                } else if (NameStart(static_cast<unsigned char>(e[i + 1]))) {
                    ++i;
                    while (i < n && NameChar(static_cast<unsigned char>(e[i])))
                        ++i;
                }
            }
            std::string name = e.substr(start, i - start);
            if (!opener) { // and, or, div, mod
                out += name;
                opener = true;
                continue;
            }
            // Only looks ahead: `i` stays put, so the main loop still copies the skipped spaces.
            size_t j = i;
            while (j < n && Space(e[j]))
                ++j;
            if (j < n && e[j] == '(') { // function name or node type
                out += name;
                opener = false;
                continue;
            }
            if (j + 1 < n && e[j] == ':' && e[j + 1] == ':') { // axis name
                out += name;
                continue;
            }
            // For "p:*" dropping the last character leaves "p:". Names cannot contain quotes, so
            // they cannot end the literal early. The test is a predicate, so in "a[2]", which
            // becomes "*[name()='a'][2]", the position still counts only matching elements.
            if (wildcardPrefix)
                out += "*[starts-with(name(),'" + name.substr(0, name.size() - 1) + "')]";
            else
                out += "*[name()='" + name + "']";
            opener = false;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

} // namespace xmlselect

namespace {
// Swallows libxml2's error reports; Select learns of a failure from the null result instead.
void SilentXPathError(void*, xmlErrorPtr) {}
} // namespace

IXMLDOMNodeListPtr DomAccess::Select(const IXMLDOMNode* context, const std::string& expression) {
    EnsureLibxml();
    IXMLDOMDocument* owner = DocumentOf(context);
    const IXMLDOMDocument::State& state = StateOf(owner);
    xmlNodePtr node = NodeOf(context);
    std::string expr = state.xpath ? expression : xmlselect::RewriteNameTests(expression);
    std::unique_ptr<xmlXPathContext, void (*)(xmlXPathContextPtr)> ctx(
        xmlXPathNewContext(state.doc), xmlXPathFreeContext);
    if (!ctx)
        xml::ThrowXmlError(E_OUTOFMEMORY, "out of memory");
    ctx->error = SilentXPathError;
    ctx->node = node;
    // Rewritten name tests hold their prefixes as text and need no binding. The empty prefix is
    // skipped because XPath 1.0 has no default namespace: an unprefixed name there means no
    // namespace.
    if (state.xpath)
        for (const auto& [prefix, uri] : state.namespaces)
            if (!prefix.empty())
                xmlXPathRegisterNs(ctx.get(), X(prefix), X(uri));
    std::unique_ptr<xmlXPathObject, void (*)(xmlXPathObjectPtr)> result(
        xmlXPathEvalExpression(X(expr), ctx.get()), xmlXPathFreeObject);
    if (!result)
        xml::ThrowXmlError(xml::XML_E_BADXPATH, "invalid selection: " + expression);
    // A valid expression such as "count(a)" yields a number and is refused here.
    if (result->type != XPATH_NODESET)
        xml::ThrowXmlError(xml::XML_E_BADXPATH,
                           "the expression does not select nodes: " + expression);
    std::vector<IXMLDOMNodePtr> nodes;
    // The set pointer can be null when nothing matched; the caller then gets an empty list.
    if (xmlNodeSetPtr set = result->nodesetval) {
        nodes.reserve(static_cast<size_t>(set->nodeNr));
        for (int i = 0; i < set->nodeNr; ++i) {
            xmlNodePtr n = set->nodeTab[i];
            // Namespace entries are really xmlNs records, of which only the type can be read
            // through this pointer, and they are freed with `result`, so they must not be wrapped.
            if (n->type == XML_NAMESPACE_DECL)
                continue;
            if (n->type == XML_DOCUMENT_NODE)
                nodes.emplace_back(DocumentOf(reinterpret_cast<xmlDocPtr>(n)));
            else
                nodes.push_back(Wrap(n));
        }
    }
    return IXMLDOMNodeListPtr(new IXMLDOMNodeList(std::move(nodes)));
}

} // namespace MSXML2
