// Escaping of user texts written into XML attribute values.
#pragma once

#include <string>
#include <string_view>

// "&", "<", ">", '"' and "'" become "&amp;", "&lt;", "&gt;", "&quot;", "&apos;".
std::string EscapeXml(std::string_view text);
std::u16string EscapeXml(std::u16string_view text);
