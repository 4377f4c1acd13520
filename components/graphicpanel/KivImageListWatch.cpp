/*
 * Shares each image list's single change event among several followers. The first Follow for a
 * list hooks OnChange and asks for a destruction notice; later calls just add followers to the
 * list's entry. A change runs through Changed to ImageListChanged, and destruction arrives in
 * Notification, which removes the entry and then calls ImageListDestroyed.
 */
#include "components/graphicpanel/KivImageListWatch.h"

#include <algorithm>
#include <map>
#include <vector>

namespace {

class Watcher : public TComponent {
public:
    Watcher() : TComponent(nullptr) {}

    void Follow(TCustomImageList* list, TKivImageListFollower* f) {
        auto& e = lists_[list];
        // The hook is installed once per list. Hooking again would chain the handler to itself and
        // report one change several times.
        if (!e.hooked) {
            e.hooked = true;
            e.list = list;
            list->FreeNotification(this);
            // Keep whatever handler the list had and call it first.
            TNotifyEvent previous = list->OnChange;
            list->OnChange = [this, list, previous](TObject* sender) {
                if (previous)
                    previous(sender);
                Changed(list);
            };
        }
        if (std::find(e.followers.begin(), e.followers.end(), f) == e.followers.end())
            e.followers.push_back(f);
    }

    void Unfollow(TCustomImageList* list, TKivImageListFollower* f) {
        auto it = lists_.find(list);
        if (it == lists_.end())
            return;
        auto& v = it->second.followers;
        // The entry stays even when its last follower leaves, because the list's OnChange is still
        // hooked and hooked must keep saying so.
        v.erase(std::remove(v.begin(), v.end(), f), v.end());
    }

protected:
    void Notification(TComponent* c, TOperation op) override {
        TComponent::Notification(c, op);
        if (op != opRemove)
            return;
        // Keyed by the component: the list's own part is already gone here.
        auto it = lists_.find(c);
        if (it == lists_.end())
            return;
        TCustomImageList* list = it->second.list;
        // Copied because the entry is erased before the calls. A follower that calls Unfollow from
        // its callback then finds no entry and returns.
        std::vector<TKivImageListFollower*> followers = it->second.followers;
        lists_.erase(it);
        for (auto* f : followers)
            f->ImageListDestroyed(list);
    }

private:
    void Changed(TCustomImageList* list) {
        auto it = lists_.find(list);
        if (it == lists_.end())
            return;
        // The loop runs over a copy, so a callback may follow or unfollow without invalidating the
        // iteration.
        std::vector<TKivImageListFollower*> followers = it->second.followers;
        for (auto* f : followers)
            f->ImageListChanged(list);
    }

    struct Entry {
        bool hooked = false;
        // Kept with its full type, since the notice delivers a TComponent whose list part can no
        // longer be reached by a cast.
        TCustomImageList* list = nullptr;
        std::vector<TKivImageListFollower*> followers;
    };
    std::map<TComponent*, Entry> lists_;
};

Watcher& TheWatcher() {
    static Watcher* w = new Watcher; // lives as long as any list may
    return *w;
}

} // namespace

namespace kivimagelists {
void Follow(TCustomImageList* list, TKivImageListFollower* follower) {
    if (list && follower)
        TheWatcher().Follow(list, follower);
}
void Unfollow(TCustomImageList* list, TKivImageListFollower* follower) {
    if (list && follower)
        TheWatcher().Unfollow(list, follower);
}
} // namespace kivimagelists
