#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Sprite.h"
#include "game/services/sdk/HouseAdNetwork.h"

class Button;
class Image;
class SkeletonData;
class SkeletonGraphic;
class Text;

namespace QUOX {

// One of the game's own promotions shown as a house advert: a skin set's two rigs, or an icon.
struct HouseAdCreative {
    std::string title;
    std::string body;
    SpriteRef icon;
    SpriteRef thumb;  // the banner's picture
    // Read when the advert is first shown.
    LazyAsset<SkeletonData> bad;
    LazyAsset<SkeletonData> good;
    void Serialize(Fields& f);
};

// Draws the house network's adverts: a full-screen card, marked as an advert, that counts down
// on real time and then offers its close button; and a strip at the bottom of the screen.
class HouseAdScreen : public Behaviour, public IHouseAdPresenter {
public:
    std::vector<HouseAdCreative> creatives;
    Ref<GameObject> card;
    Ref<Text> cardTitle;
    Ref<Text> cardBody;
    Ref<Image> cardIcon;
    Ref<SkeletonGraphic> cardBad;
    Ref<SkeletonGraphic> cardGood;
    Ref<Text> countdownText;
    Ref<GameObject> closeButton;
    Ref<Button> cardAction;  // the card's "GET IT"
    Ref<Text> cardActionLabel;
    Ref<GameObject> banner;
    Ref<Text> bannerText;
    Ref<Image> bannerIcon;
    Ref<Button> bannerAction;  // "GET IT"

    void Serialize(Fields& f) override;
    void Awake() override;
    void OnDestroy() override;

    [[nodiscard]] bool ShowCard(HouseAdShow show) override;
    void ShowBanner(bool mediumRectangle, int creative, std::function<void()> clicked) override;
    void HideBanner() override;
    [[nodiscard]] bool isCardShowing() const { return current != nullptr; }
    // Where the house adverts take a player who taps them: the game's own promotions all lead to
    // the skin shop, which registers itself here. Empty: a tap is only counted.
    static void SetLanding(std::function<void()> open);

private:
    const HouseAdCreative* creativeAt(int index) const;
    Routine countdown();
    void close();
    void cardTapped();
    void bannerTapped();

    std::unique_ptr<HouseAdShow> current;
    bool cardClicked = false;   // the shown card's call to action was tapped
    bool cardClosable = false;  // its countdown has ended
    std::function<void()> bannerClicked;
};

}  // namespace QUOX
