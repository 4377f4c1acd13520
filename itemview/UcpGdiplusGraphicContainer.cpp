/*
 * Ties a TGdiplusGraphic's lifetime to its container: created and destroyed with it.
 */
#include "itemview/UcpGdiplusGraphicContainer.h"

UcpGdiplusGraphicContainer::UcpGdiplusGraphicContainer()
    : graphic_(std::make_unique<TGdiplusGraphic>()) {}

UcpGdiplusGraphicContainer::~UcpGdiplusGraphicContainer() = default;
