// Pictures in the forms e-book readers take.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ebookwriters {

// The picture re-encoded as PNG; nullopt when it cannot be read as a picture.
std::optional<std::string> ConvertToPng(std::string_view bytes);

} // namespace ebookwriters
