#include "engine/ui/CanvasGroup.h"

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"

#include <algorithm>
#include <vector>

namespace {
// The groups alive: asked per button, per frame, so the walk up the tree looks only at the
// components of objects that hold a group, and knows them by address.
std::vector<const CanvasGroup*> liveGroups;
std::vector<const GameObject*> holders;  // the objects of the live groups, sorted
bool holdersStale = false;

bool holdsGroup(const GameObject& go)
{
    if (holdersStale) {
        holders.clear();
        holdersStale = false;
        for (const CanvasGroup* g : liveGroups) {
            if (g->attached()) holders.push_back(&g->gameObject());
            else holdersStale = true;  // still being built: looked at again next time
        }
        std::sort(holders.begin(), holders.end());
    }
    return std::binary_search(holders.begin(), holders.end(), &go);
}

const CanvasGroup* asGroup(const Component* c)
{
    for (const CanvasGroup* g : liveGroups)
        if (g == c) return g;
    return nullptr;
}

// Visits every group from `go` upward, nearest first, until `visit` says stop.
template <class Visit>
void forEachGroupAbove(const GameObject& go, Visit&& visit)
{
    if (liveGroups.empty()) return;
    for (const Transform* t = &go.transform(); t; t = t->parent()) {
        if (!holdsGroup(t->gameObject())) continue;
        for (const auto& c : t->gameObject().allComponents())
            if (const CanvasGroup* g = asGroup(c.get()); g && !visit(*g)) return;
    }
}

// Visits the enabled groups from `go` upward until one ignores its parents.
template <class Visit>
void forGroupsAbove(const GameObject& go, Visit&& visit)
{
    forEachGroupAbove(go, [&](const CanvasGroup& g) {
        if (!g.enabled()) return true;
        visit(g);
        return !g.ignoreParentGroups;
    });
}
}  // namespace

CanvasGroup::CanvasGroup()
{
    liveGroups.push_back(this);
    holdersStale = true;
}

CanvasGroup::~CanvasGroup()
{
    liveGroups.erase(std::find(liveGroups.begin(), liveGroups.end(), this));
    holdersStale = true;
}

void CanvasGroup::GroupsAbove(const GameObject& go, std::vector<Ref<const CanvasGroup>>& groups)
{
    groups.clear();
    forEachGroupAbove(go, [&](const CanvasGroup& g) {
        groups.emplace_back(&g);
        return true;
    });
}

void CanvasGroup::Serialize(Fields& f)
{
    f("alpha", alpha);
    f("interactable", interactable);
    f("blocksRaycasts", blocksRaycasts);
    f("ignoreParentGroups", ignoreParentGroups);
}

float CanvasGroup::AlphaAt(const GameObject& go)
{
    float a = 1;
    forGroupsAbove(go, [&](const CanvasGroup& g) { a *= g.alpha; });
    return a;
}

bool CanvasGroup::InteractableAmong(const std::vector<Ref<const CanvasGroup>>& groups)
{
    // As forGroupsAbove: a disabled group, or one destroyed since (it reads as empty), is passed over.
    for (const Ref<const CanvasGroup>& ref : groups) {
        const CanvasGroup* g = ref.get();
        if (!g || !g->enabled()) continue;
        if (!g->interactable) return false;
        if (g->ignoreParentGroups) break;
    }
    return true;
}

bool CanvasGroup::BlocksRaycastsAt(const GameObject& go)
{
    bool yes = true;
    forGroupsAbove(go, [&](const CanvasGroup& g) { yes = yes && g.blocksRaycasts; });
    return yes;
}
