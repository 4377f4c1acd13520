// The report of a failed COM call: the system message box that names the call and offers
// to stop or continue. One function with a replaceable handler, so tests answer it without
// a dialog; the class library installs the real message box.
#pragma once

#include "platform/win/WinTypes.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace com {

enum class FailedCallAnswer { Stop, Continue };

struct FailedCall {
    std::string call; // "IKivOfficeFile::Open"
    HRESULT hr;
    std::string description;     // from the error info or the code; may be empty
    std::string Message() const; // the text the box shows
};

using FailedCallHandler = std::function<FailedCallAnswer(const FailedCall&)>;
// Answers the previous handler; an empty one restores the default, which prints the
// message to stderr and answers Stop.
FailedCallHandler SetFailedCallHandler(FailedCallHandler handler);
FailedCallAnswer ReportFailedCall(std::string_view call, HRESULT hr,
                                  std::string_view description = {});

// What a Stop answer raises: the operation is abandoned.
// Visible from every module, so a catch in the program matches a throw in a module.
class __attribute__((visibility("default"))) ComError : public std::runtime_error {
public:
    ComError(HRESULT hr, const std::string& message) : std::runtime_error(message), hr_(hr) {}
    HRESULT Error() const { return hr_; }

private:
    HRESULT hr_;
};

// For calls whose failure is an error: reports a failed `hr` and throws ComError when the
// answer is Stop. Answers `hr`.
HRESULT CheckCall(HRESULT hr, std::string_view call);

// "0x80004005" and, for codes it knows, a short text.
std::string HResultText(HRESULT hr);

} // namespace com
