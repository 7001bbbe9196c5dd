#pragma once
#include "engine/core/Component.h"
#include "engine/ui/EventHandlers.h"

class Button;
class Text;

namespace QUOX {

class FakeLoad;

// Asks once per installation for consent to personalised advertising. The answer is kept under
// "IronSource_Consent" (1 agreed, 2 declined), which the advert mediation reads when it starts.
// Links in the text open their web page when tapped.
class PopupGDPR : public Behaviour, public IPointerClickHandler {
public:
    static inline const char* const consentKey = "IronSource_Consent";
    enum class Answer { Ask, Agree, Decline };

    Ref<Text> text;
    Ref<Button> btnAgree;
    Ref<Button> btnNoAgree;
    Ref<FakeLoad> fakeLoad;

    void Serialize(Fields& f) override;

    // Shows the popup when no answer is stored; otherwise goes on loading at once.
    void SetUp(FakeLoad* loader);
    void OnClickAgree();
    void OnClikNoAgree();
    void OnPointerClick(PointerEventData& e) override;

    // For unattended runs: the popup, when it shows, is answered at once as a tap would answer it.
    static void SetAnswerWhenAsked(Answer answer);

private:
    void answer(int value);
    bool listening = false;
};

}  // namespace QUOX
