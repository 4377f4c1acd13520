// A graphic container holding a PNG picture of the skin pack.
#pragma once

#include <memory>

#include "itemview/UcpGraphicContainer.h"
#include "platform/skin/SkinPng.h"

class UcpPngContainer : public UcpGraphicContainer {
public:
    UcpPngContainer();
    TGraphic* GetGraphic() override { return png_.get(); }
    TspPngImage* Png() const { return png_.get(); }

protected:
    ~UcpPngContainer() override;

private:
    std::unique_ptr<TspPngImage> png_;
};
