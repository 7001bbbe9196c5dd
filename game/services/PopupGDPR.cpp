/*
 * Holds back loading until a consent answer is stored. SetUp keeps the loader and either continues
 * at once or opens the popup; the buttons and the unattended answer end in the same step, which
 * stores the choice, hides the popup and resumes loading.
 */
#include "game/services/PopupGDPR.h"

#include "engine/core/Fields.h"
#include "engine/platform/EventLog.h"
#include "engine/platform/Log.h"
#include "engine/platform/Prefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/services/FakeLoad.h"
#include "game/services/sdk/UrlOpener.h"

namespace QUOX {
namespace {
// Shared by all instances and read only in SetUp, so it must be set before that call.
PopupGDPR::Answer unattendedAnswer = PopupGDPR::Answer::Ask;
}

void PopupGDPR::SetAnswerWhenAsked(Answer a) { unattendedAnswer = a; }

void PopupGDPR::Serialize(Fields& f)
{
    f("text", text);
    f("btnAgree", btnAgree);
    f("btnNoAgree", btnNoAgree);
}

void PopupGDPR::SetUp(FakeLoad* loader)
{
    fakeLoad = Ref<FakeLoad>(loader);
    // Tests that the key exists, not its value, so a stored refusal also skips the popup.
    if (Prefs::HasKey(consentKey)) {
        if (loader) loader->LoadData();
        return;
    }
    gameObject().SetActive(true);
    // Listeners are added once; a second SetUp would otherwise make one tap answer twice.
    if (!listening) {
        listening = true;
        const Ref<PopupGDPR> self(this);
        if (btnAgree) btnAgree->onClick.AddListener([self] {
            if (PopupGDPR* p = self.get()) p->OnClickAgree();
        });
        if (btnNoAgree) btnNoAgree->onClick.AddListener([self] {
            if (PopupGDPR* p = self.get()) p->OnClikNoAgree();
        });
    }
    EventLog::Emit("consent_asked", {});
    switch (unattendedAnswer) {
    case Answer::Ask: break;
    case Answer::Agree: OnClickAgree(); break;
    case Answer::Decline: OnClikNoAgree(); break;
    }
}

void PopupGDPR::answer(int value)
{
    // Stored before loading resumes, so whatever loading starts can already read the choice.
    Prefs::SetInt(consentKey, value);
    EventLog::Emit("consent", {{"agreed", value == 1}});
    gameObject().SetActive(false);
    if (FakeLoad* loader = fakeLoad.get()) loader->LoadData();
}

void PopupGDPR::OnClickAgree() { answer(1); }
void PopupGDPR::OnClikNoAgree() { answer(2); }

void PopupGDPR::OnPointerClick(PointerEventData& e)
{
    if (!text) return;
    const std::string id = text->FindIntersectingLink(e.position);
    if (id.empty() || id.find("www") == std::string::npos) return;
    std::string why;
    if (!UrlOpener::Open(id, &why)) Log::Warning("cannot open " + id + ": " + why);
}

}  // namespace QUOX
