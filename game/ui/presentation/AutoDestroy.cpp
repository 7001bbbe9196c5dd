#include "game/ui/presentation/AutoDestroy.h"

#include "engine/core/Engine.h"
#include "engine/core/Fields.h"

void AutoDestroy::Serialize(Fields& f)
{
    f("duration", duration);
    f("disable", disable);
}

void AutoDestroy::OnEnable()
{
    const Ref<AutoDestroy> self(this);
    // Deactivation cancels the call, so every enabling schedules its own.
    Invoke([self] {
        if (AutoDestroy* a = self.get()) a->destroy();
    }, duration);
}

void AutoDestroy::destroy()
{
    if (disable) gameObject().SetActive(false);
    else Destroy(&gameObject());
}
