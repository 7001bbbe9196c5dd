#include "engine/ui/CanvasGroup.h"

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"

namespace {
// Visits the enabled groups from `go` upward until one ignores its parents.
// Groups alive; with none, the walk up the tree is skipped (asked per button, per frame).
int liveGroups = 0;

template <class Visit>
void forGroupsAbove(const GameObject& go, Visit&& visit)
{
    if (liveGroups == 0) return;
    for (const Transform* t = &go.transform(); t; t = t->parent())
        for (const auto& c : t->gameObject().allComponents()) {
            auto* g = dynamic_cast<const CanvasGroup*>(c.get());
            if (!g || !g->enabled()) continue;
            visit(*g);
            if (g->ignoreParentGroups) return;
        }
}
}  // namespace

CanvasGroup::CanvasGroup() { ++liveGroups; }
CanvasGroup::~CanvasGroup() { --liveGroups; }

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

bool CanvasGroup::InteractableAt(const GameObject& go)
{
    bool yes = true;
    forGroupsAbove(go, [&](const CanvasGroup& g) { yes = yes && g.interactable; });
    return yes;
}

bool CanvasGroup::BlocksRaycastsAt(const GameObject& go)
{
    bool yes = true;
    forGroupsAbove(go, [&](const CanvasGroup& g) { yes = yes && g.blocksRaycasts; });
    return yes;
}
