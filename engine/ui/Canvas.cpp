/*
 * Keeps a list of enabled canvases and walks a canvas's object tree in two opposite orders:
 * forward to draw, backward to find what lies under a point. Both walks carry the frame and the
 * inherited group state down the recursion, so an object's components are read before its children
 * are visited. OnEnable and OnDisable keep the list and the renderer's registration in step, and
 * TopmostFirst filters and sorts that list for callers.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIClip.h"

namespace {
std::vector<Ref<Canvas>> enabledCanvases;
std::uint64_t lastEnableSequence = 0;

bool drawable(const GameObject& go) { return go.activeSelf() && !go.isDestroying(); }

void drawNode(Renderer& r, GameObject& go, const UIFrame& frame, float alpha)
{
    bool masked = false;
    for (const auto& c : go.allComponents()) {
        // This pass finishes before anything is drawn, so a group affects graphics listed before
        // it on the same object. An inherited 0.5 with a group alpha of 0.5 gives 0.25, or 0.5 if
        // the group ignores its parents.
        if (auto* g = dynamic_cast<CanvasGroup*>(c.get()); g && g->enabled())
            alpha = g->ignoreParentGroups ? g->alpha : alpha * g->alpha;
        else if (auto* m = dynamic_cast<RectMask2D*>(c.get()); m && m->enabled())
            masked = true;
    }
    if (alpha <= 0) return;
    for (const auto& c : go.allComponents())
        if (auto* g = dynamic_cast<Graphic*>(c.get()); g && g->enabled()) g->Draw(r, frame, alpha);
    // The object's own graphics are already drawn, so the mask clips only its children. A failed
    // Push returns without a Pop, which keeps the two paired.
    if (masked && !UIClip::Push(r, frame.screenBounds())) return;
    for (const auto& child : go.transform().children())
        if (drawable(*child)) drawNode(r, *child, RectTransform::ChildFrame(frame, *child, true), alpha);
    if (masked) UIClip::Pop(r);
}

GameObject* raycastNode(GameObject& go, const UIFrame& frame, Vec2 p, bool blocks)
{
    bool masked = false;
    for (const auto& c : go.allComponents()) {
        if (auto* g = dynamic_cast<CanvasGroup*>(c.get()); g && g->enabled())
            blocks = g->ignoreParentGroups ? g->blocksRaycasts : blocks && g->blocksRaycasts;
        else if (auto* m = dynamic_cast<RectMask2D*>(c.get()); m && m->enabled())
            masked = true;
    }
    // A point outside the mask rules out this object as well as its whole subtree.
    if (masked && !frame.Contains(p)) return nullptr;
    // The last drawn is the topmost: children after their parent, later siblings after earlier ones.
    const auto& kids = go.transform().children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it)
        if (drawable(**it))
            if (GameObject* hit = raycastNode(**it, RectTransform::ChildFrame(frame, **it, false), p, blocks)) return hit;
    // Tested only after the children, because a group below that ignores its parents can turn
    // blocking back on.
    if (!blocks) return nullptr;
    const auto& comps = go.allComponents();
    for (auto it = comps.rbegin(); it != comps.rend(); ++it) {
        auto* g = dynamic_cast<Graphic*>(it->get());
        if (g && g->enabled() && g->raycastTarget && g->RaycastContains(p, frame)) return &go;
    }
    return nullptr;
}
}  // namespace

void Canvas::Serialize(Fields& f) { f("sortingOrder", order); }

void Canvas::OnEnable()
{
    enableSequence = ++lastEnableSequence;
    enabledCanvases.push_back(Ref<Canvas>(this));
    if (auto* r = Renderer::current()) r->AddScreen(this);
}

void Canvas::OnDisable()
{
    // Also drops references that have become empty.
    std::erase_if(enabledCanvases, [this](const Ref<Canvas>& c) { return !c || c.get() == this; });
    if (auto* r = Renderer::current()) r->RemoveScreen(this);
}

bool Canvas::isRootCanvas() const
{
    // Starts at the parent, so the canvas does not count itself.
    for (const Transform* t = transform().parent(); t; t = t->parent()) {
        const Canvas* c = t->gameObject().GetComponent<Canvas>();
        if (c && c->enabled()) return false;
    }
    return true;
}

void Canvas::DrawScreen(Renderer& r)
{
    // Nested canvases register with the renderer too; returning here keeps their subtree from
    // being drawn twice.
    if (!isRootCanvas() || gameObject().isDestroying()) return;
    drawNode(r, gameObject(), RectTransform::ScreenFrame(), 1);
}

GameObject* Canvas::Raycast(Vec2 screen) const
{
    return raycastNode(gameObject(), RectTransform::ScreenFrame(), screen, true);
}

Vec2 Canvas::screenSize()
{
    if (const Renderer* r = Renderer::current()) return r->logicalSize();
    return {1080, 1920};
}

float Canvas::scaleFactor()
{
    const float w = screenSize().x;
    return w > 0 ? w / referenceWidth : 1.0f;
}

std::vector<Canvas*> Canvas::TopmostFirst()
{
    std::vector<Canvas*> out;
    for (const auto& ref : enabledCanvases) {
        Canvas* c = ref.get();
        if (c && c->isActiveAndEnabled() && !c->gameObject().isDestroying() && c->isRootCanvas()) out.push_back(c);
    }
    // Canvases with order 0, 5, 0 enabled in that sequence come out as second, third, first: ties
    // go to the one enabled last.
    std::stable_sort(out.begin(), out.end(), [](const Canvas* a, const Canvas* b) {
        if (a->order != b->order) return a->order > b->order;
        return a->enableSequence > b->enableSequence;
    });
    return out;
}
