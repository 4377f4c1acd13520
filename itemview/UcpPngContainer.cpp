/*
 * Owns one PNG picture, created at 0 by 0 size.
 */
#include "itemview/UcpPngContainer.h"

UcpPngContainer::UcpPngContainer() : png_(std::make_unique<TspPngImage>()) {
    png_->SetSize(0, 0);
}

UcpPngContainer::~UcpPngContainer() = default;
