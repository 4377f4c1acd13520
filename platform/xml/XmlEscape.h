// Escaping of text written into XML by hand.
#pragma once

#include <string>
#include <string_view>

namespace xml {

// A value for an attribute quoted with '"': markup characters become entity references and
// tab, line feed and carriage return character references, so a parser reads the value back
// unchanged (attribute normalisation would turn them into spaces).
std::string EscapeAttribute(std::string_view value);

// Character data: only '&', '<' and '>' become entity references.
std::string EscapeText(std::string_view value);

} // namespace xml
