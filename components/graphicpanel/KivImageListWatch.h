// Following image lists: several items and panels may follow one list, while the list has a
// single change event and a destruction notice. One watcher fans both out.
#pragma once

#include "platform/vcl/ImgList.h"

class TKivImageListFollower {
public:
    virtual ~TKivImageListFollower() = default;
    virtual void ImageListChanged(TCustomImageList* list) = 0;
    // The list is being destroyed; the follower must drop it.
    virtual void ImageListDestroyed(TCustomImageList* list) = 0;
};

namespace kivimagelists {
void Follow(TCustomImageList* list, TKivImageListFollower* follower);
void Unfollow(TCustomImageList* list, TKivImageListFollower* follower);
} // namespace kivimagelists
