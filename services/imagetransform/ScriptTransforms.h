// The script engine object of the image transform service (IImageTransforms).
#pragma once

#include <QImage>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/com/Object.h"
#include "services/interfaces/ImageTransforms.h"

namespace imagetransform {

// One step of a parsed script.
struct ScriptStep {
    enum Kind { Resize, Text, Compose } kind = Resize;
    std::map<std::string, std::string> attrs;
    bool hasTimeline = false;
    double begin = 0, end = 100, fadein = 0, fadeout = 0;
};

// Parses a script; false (and a reason) for text that is not a script of known steps.
bool ParseScript(const std::u16string& text, std::vector<ScriptStep>& steps, std::string& why);
// How much of a timed step shows at a position in percent (0..1).
double TimelineOpacity(const ScriptStep& step, double percent);
// Runs the steps over `work` (source 0's picture), with the sources for compose steps.
bool RunScript(const std::vector<ScriptStep>& steps, double percent, QImage& work,
               const std::map<LONG, QImage>& sources);

class CImageTransforms : public com::ObjectRoot, public IImageTransforms {
public:
    BEGIN_COM_MAP(CImageTransforms)
    COM_INTERFACE_ENTRY(IImageTransforms)
    END_COM_MAP()

    static constexpr LONG kMaxIndex = 15;

    HRESULT STDMETHODCALLTYPE SetXml(BSTR script, VARIANT_BOOL* success) override;
    HRESULT STDMETHODCALLTYPE SetProgress(double percent) override;
    HRESULT STDMETHODCALLTYPE SetSource(LONG index, VARIANT frame) override;
    HRESULT STDMETHODCALLTYPE GetResult(LONG index, VARIANT* frame) override;
    HRESULT STDMETHODCALLTYPE Transform(VARIANT_BOOL* success) override;

private:
    std::mutex mutex_;
    std::vector<ScriptStep> steps_;
    bool haveScript_ = false;
    double percent_ = 0;
    std::map<LONG, QImage> sources_;
    bool bottomUp0_ = false;
    QImage result_;
    bool haveResult_ = false;
};

} // namespace imagetransform
