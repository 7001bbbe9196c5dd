#include "game/services/sdk/HouseAdScreen.h"

#include <cmath>

#include "engine/core/Fields.h"
#include "engine/platform/EventLog.h"
#include "engine/render/SkeletonGraphic.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace QUOX {

void HouseAdCreative::Serialize(Fields& f)
{
    f("title", title);
    f("body", body);
    f("icon", icon);
    f("thumb", thumb);
    f("bad", bad);
    f("good", good);
}

void HouseAdScreen::Serialize(Fields& f)
{
    f.objects("creatives", creatives);
    f("card", card);
    f("cardTitle", cardTitle);
    f("cardBody", cardBody);
    f("cardIcon", cardIcon);
    f("cardBad", cardBad);
    f("cardGood", cardGood);
    f("countdownText", countdownText);
    f("closeButton", closeButton);
    f("cardAction", cardAction);
    f("cardActionLabel", cardActionLabel);
    f("banner", banner);
    f("bannerText", bannerText);
    f("bannerIcon", bannerIcon);
    f("bannerAction", bannerAction);
}

namespace {
std::function<void()>& landing()
{
    static std::function<void()> open;
    return open;
}
}  // namespace

void HouseAdScreen::SetLanding(std::function<void()> open) { landing() = std::move(open); }

void HouseAdScreen::Awake()
{
    // A second copy (the boot scene loaded again) leaves the first one drawing.
    if (!HouseAdNetwork::presenter()) HouseAdNetwork::SetPresenter(this);
    if (Button* button = closeButton ? closeButton->GetComponent<Button>() : nullptr) {
        const Ref<HouseAdScreen> self(this);
        button->onClick.AddListener([self] {
            if (HouseAdScreen* s = self.get()) s->close();
        });
    }
    if (Button* action = cardAction.get()) {
        const Ref<HouseAdScreen> self(this);
        action->onClick.AddListener([self] {
            if (HouseAdScreen* s = self.get()) s->cardTapped();
        });
    }
    if (Button* action = bannerAction.get()) {
        const Ref<HouseAdScreen> self(this);
        action->onClick.AddListener([self] {
            if (HouseAdScreen* s = self.get()) s->bannerTapped();
        });
    }
}

void HouseAdScreen::OnDestroy()
{
    // An advert cut short by its screen going away still ends, so the network can show the next one.
    if (current) {
        std::unique_ptr<HouseAdShow> ended = std::move(current);
        if (ended->closed) ended->closed();
    }
    if (HouseAdNetwork::presenter() == this) HouseAdNetwork::SetPresenter(nullptr);
}

const HouseAdCreative* HouseAdScreen::creativeAt(int index) const
{
    if (creatives.empty()) return nullptr;
    return &creatives[static_cast<std::size_t>(index) % creatives.size()];
}

namespace {
// Pops an element in from `fromScale` on real time, so a paused game does not hold the advert still.
void popIn(Transform& t, float fromScale, float delaySeconds)
{
    t.setLocalScale({fromScale, fromScale});
    Tween::Scale(t, {1, 1}, 0.35f).SetEase(Ease::OutBack).SetDelay(delaySeconds).SetIgnoreTimeScale(true);
}

void showRig(SkeletonGraphic* graphic, const std::shared_ptr<const SkeletonData>& rig, const char* animation)
{
    if (!graphic) return;
    graphic->gameObject().SetActive(rig != nullptr);
    if (!rig) return;
    graphic->setSkeletonData(rig);
    graphic->SetAnimation(0, animation, true);
}
}  // namespace

bool HouseAdScreen::ShowCard(HouseAdShow show)
{
    if (!card || current) return false;
    current = std::make_unique<HouseAdShow>(std::move(show));
    const HouseAdCreative* creative = creativeAt(current->creative);
    if (cardTitle) cardTitle->text = creative ? creative->title : "Plimzo";
    if (cardBody) cardBody->text = creative ? creative->body : "";
    if (cardIcon) {
        cardIcon->gameObject().SetActive(creative && creative->icon);
        if (creative && creative->icon) cardIcon->sprite = creative->icon;
    }
    showRig(cardBad.get(), creative ? creative->bad.get() : nullptr, "fight");
    showRig(cardGood.get(), creative ? creative->good.get() : nullptr, "idle");
    if (closeButton) closeButton->SetActive(false);
    cardClicked = false;
    cardClosable = false;
    if (cardAction) cardAction->interactable = true;
    if (cardActionLabel) cardActionLabel->text = "GET IT";
    card->SetActive(true);
    if (cardTitle) popIn(cardTitle->transform(), 0.5f, 0);
    if (cardBad) popIn(cardBad->transform(), 0.7f, 0.1f);
    if (cardGood) popIn(cardGood->transform(), 0.7f, 0.2f);
    EventLog::Emit("screen", {{"screen", "advert"},
                              {"kind", current->kind == AdFormat::RewardedVideo ? "rewarded"
                                      : current->kind == AdFormat::AppOpen     ? "app_open"
                                                                               : "interstitial"},
                              {"placement", current->placement}});
    StopAllRoutines();
    StartRoutine(countdown());
    return true;
}

Routine HouseAdScreen::countdown()
{
    const bool rewarded = current->kind == AdFormat::RewardedVideo;
    // Adverts run on real time, whatever the game's time scale.
    for (float remaining = current->countdownSeconds; remaining > 0; remaining -= Time::unscaledDeltaTime()) {
        const int seconds = static_cast<int>(std::ceil(remaining));
        if (countdownText)
            countdownText->text = (rewarded ? "Reward in " : "Close in ") + std::to_string(seconds);
        co_await NextFrame();
        if (!current) co_return;
    }
    if (countdownText) countdownText->text = rewarded ? "Reward earned!" : "";
    cardClosable = true;
    // Tapped or not, GET IT now ends the advert and leads on.
    if (cardAction) cardAction->interactable = true;
    if (cardActionLabel) cardActionLabel->text = "GET IT";
    if (closeButton) {
        closeButton->SetActive(true);
        popIn(closeButton->transform(), 0.3f, 0);
    }
    if (current->countdownEnded) current->countdownEnded();
}

void HouseAdScreen::close()
{
    if (!current) return;
    StopAllRoutines();
    std::unique_ptr<HouseAdShow> ended = std::move(current);
    if (card) card->SetActive(false);
    if (ended->closed) ended->closed();
    // A tapped advert leads on once it is over, as a phone returns from the advertiser's page.
    if (cardClicked && landing()) landing()();
    cardClicked = false;
}

void HouseAdScreen::cardTapped()
{
    if (!current) return;
    if (!cardClicked) {
        cardClicked = true;
        // The network hears of the click at once; the advert itself runs its time.
        if (current->clicked) current->clicked();
    }
    if (cardClosable) {
        close();
        return;
    }
    if (cardAction) cardAction->interactable = false;
    if (cardActionLabel) cardActionLabel->text = landing() ? "SHOP NEXT" : "THANK YOU";
}

void HouseAdScreen::ShowBanner(bool mediumRectangle, int creative, std::function<void()> clicked)
{
    if (!banner) return;
    bannerClicked = std::move(clicked);
    const HouseAdCreative* c = creativeAt(creative);
    if (bannerText) bannerText->text = c ? c->title : "Plimzo";
    if (bannerIcon && c && (c->thumb || c->icon)) bannerIcon->sprite = c->thumb ? c->thumb : c->icon;
    // The desktop draws both sizes as the bottom strip.
    (void)mediumRectangle;
    banner->SetActive(true);
}

void HouseAdScreen::HideBanner()
{
    bannerClicked = nullptr;
    if (banner) banner->SetActive(false);
}

void HouseAdScreen::bannerTapped()
{
    if (!banner || !banner->activeInHierarchy()) return;
    // The network hears of the click first, as a phone SDK reports it before opening the advertiser's page.
    if (bannerClicked) bannerClicked();
    if (landing()) landing()();
}

}  // namespace QUOX
