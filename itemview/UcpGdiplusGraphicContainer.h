// A graphic container holding a TGdiplusGraphic, created without a bitmap.
#pragma once

#include <memory>

#include "itemview/TGdiplusGraphic.h"
#include "itemview/UcpGraphicContainer.h"

class UcpGdiplusGraphicContainer : public UcpGraphicContainer {
public:
    UcpGdiplusGraphicContainer();
    TGraphic* GetGraphic() override { return graphic_.get(); }
    TGdiplusGraphic* Graphic() const { return graphic_.get(); }

protected:
    ~UcpGdiplusGraphicContainer() override;

private:
    std::unique_ptr<TGdiplusGraphic> graphic_;
};
