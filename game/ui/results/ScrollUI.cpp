#include "game/ui/results/ScrollUI.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Fields.h"
#include "engine/routine/Time.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"

void ScrollDot::Serialize(Fields& f) { f("onObj", onObj); }

void ScrollDot::On(bool value)
{
    if (onObj) onObj->SetActive(value);
}

void ScrollUI::Serialize(Fields& f)
{
    f("scrollRect", scrollRect);
    f("dots", dots);
}

void ScrollUI::Awake()
{
    ScrollRect* rect = scrollRect.get();
    if (!rect) return;
    const Ref<ScrollUI> self(this);
    rect->onBeginDrag.AddListener([self](PointerEventData&) {
        if (ScrollUI* s = self.get()) s->beginDrag();
    });
    rect->onEndDrag.AddListener([self](PointerEventData&) {
        if (ScrollUI* s = self.get()) s->endDrag();
    });
}

void ScrollUI::Start() { lightDot(0); }

int ScrollUI::pageCount() const
{
    ScrollRect* rect = scrollRect.get();
    return rect && rect->content ? static_cast<int>(rect->content->transform().childCount()) : 0;
}

int ScrollUI::PageFor(float normalizedPosition, float velocity, int pages)
{
    if (pages < 2) return 0;
    float p = normalizedPosition * static_cast<float>(pages - 1);
    // A fling (|v| above about 1414 pixels a second) turns one page further. Content dragged left
    // moves with negative velocity and shows the next page.
    if (velocity * velocity > 2000000.0f) p += velocity >= 0 ? -1.0f : 1.0f;
    p = std::clamp(p, 0.0f, static_cast<float>(pages - 1));
    return static_cast<int>(std::nearbyint(p));  // halves to the even page
}

void ScrollUI::lightDot(int index)
{
    for (std::size_t i = 0; i < dots.size(); ++i)
        if (ScrollDot* d = dots[i].get()) d->On(static_cast<int>(i) == index);
}

void ScrollUI::beginDrag()
{
    StopRoutine(scroll);
    scroll = 0;
}

void ScrollUI::endDrag()
{
    ScrollRect* rect = scrollRect.get();
    const int n = pageCount();
    if (!rect || n < 2) return;  // one page has nowhere to snap to
    page = PageFor(rect->horizontalNormalizedPosition(), rect->velocity.x, n);
    // The snap moves the content from here on, not the scroll view's own inertia.
    rect->StopMovement();
    lightDot(page);
    StopRoutine(scroll);
    scroll = StartRoutine(snap(static_cast<float>(page) / static_cast<float>(n - 1)));
}

Routine ScrollUI::snap(float target)
{
    for (;;) {
        ScrollRect* rect = scrollRect.get();
        if (!rect) co_return;
        const float position = rect->horizontalNormalizedPosition();
        // Close enough to land: the position read back from the layout is never exact.
        if (std::fabs(target - position) < 0.0001f) {
            rect->setHorizontalNormalizedPosition(target);
            co_return;
        }
        rect->setHorizontalNormalizedPosition(position + (target - position) * std::clamp(Time::deltaTime() * 10, 0.0f, 1.0f));
        co_await NextFrame{};
    }
}
