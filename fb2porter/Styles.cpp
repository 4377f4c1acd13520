/*
 * Appends five fixed styles to the style part just before it is saved. Write calls
 * AddConverterStyles and then the base class's Write, so the part must be loaded by then, and a
 * second Write would append the styles again.
 */
#include "fb2porter/Styles.h"

namespace FB2Converter {

namespace {

// Good only within the add call it is written in: the arrays behind the lists end with that full
// expression, so a Prop must not be stored.
struct Prop {
    const char* name;
    std::initializer_list<std::pair<const char*, const char*>> attrs;
};

} // namespace

void Styles::AddConverterStyles() {
    auto add = [&](const char* type, const char* id, std::initializer_list<Prop> pPr,
                   std::initializer_list<Prop> rPr) {
        IXMLDOMElementPtr style = dom_->createElement(std::string_view("w:style"));
        style->setAttribute(std::string_view("w:type"), std::string_view(type));
        style->setAttribute(std::string_view("w:styleId"), std::string_view(id));
        IXMLDOMElementPtr name = dom_->createElement(std::string_view("w:name"));
        name->setAttribute(std::string_view("w:val"), std::string_view(id));
        style->appendChild(name);
        auto group = [&](const char* groupName, std::initializer_list<Prop> props) {
            if (props.size() == 0)
                return;
            IXMLDOMElementPtr g = dom_->createElement(std::string_view(groupName));
            for (const Prop& p : props) {
                IXMLDOMElementPtr e = dom_->createElement(std::string_view(p.name));
                for (auto [k, v] : p.attrs)
                    e->setAttribute(std::string_view(k), std::string_view(v));
                g->appendChild(e);
            }
            style->appendChild(g);
        };
        // Paragraph properties come before run properties, the order the WordprocessingML schema
        // demands; an empty list writes no group.
        group("w:pPr", pPr);
        group("w:rPr", rPr);
        holder_->appendChild(style);
    };
    // Indents are in twentieths of a point, so 4200 is 210 points; w:i without a value means
    // italic on.
    add("paragraph", "EpigraphStyle",
        {{"w:ind", {{"w:left", "4200"}}}, {"w:jc", {{"w:val", "right"}}}}, {{"w:i", {}}});
    add("paragraph", "StrongStyle", {{"w:jc", {{"w:val", "center"}}}}, {{"w:b", {}}});
    add("character", "EmphasisStyle", {}, {{"w:i", {}}});
    // With the auto rule the line value counts 240ths of a line, so 240 is single spacing.
    add("paragraph", "PoemLineStyle",
        {{"w:spacing", {{"w:after", "0"}, {"w:line", "240"}, {"w:lineRule", "auto"}}},
         {"w:ind", {{"w:left", "3500"}}}},
        {});
    add("paragraph", "ParagraphStyle",
        {{"w:ind", {{"w:firstLine", "500"}}}, {"w:jc", {{"w:val", "both"}}}}, {});
}

bool Styles::Write(PackageOutput& out) {
    AddConverterStyles();
    return HolderPart::Write(out);
}

} // namespace FB2Converter
