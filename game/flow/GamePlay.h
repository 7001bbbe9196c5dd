#pragma once
#include <memory>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Template.h"
#include "game/core/Singleton.h"
#include "game/flow/Level.h"

class GameSetting;
class HintRope;
class Cutter;
class VictoryUI;
class LoseUI;
class ShopUI;
class ClaimSkin;
class SkinOfferUI;
class UserData;
class EffectPool;
class AnimPool;
class SkeletonData;

// The two rigs of one skin set: index 0 dresses the bad side, index 1 the good side. They are
// read when the set is first worn or shown; a run sees few of the sets.
struct SkinSetData {
    std::vector<LazyAsset<SkeletonData>> skinDAs;
    void Serialize(Fields& f);
    // The rigs, read on the first call; a broken one is null.
    const std::vector<std::shared_ptr<const SkeletonData>>& rigs() const;

private:
    mutable std::vector<std::shared_ptr<const SkeletonData>> read;
};

// The controller of the game scene: home and game screens, level starts behind the fade,
// victory and loss, and the shared settings and pools other parts reach through it.
class GamePlay : public Singleton<GamePlay> {
public:
    std::shared_ptr<const GameSetting> gameSetting;
    Ref<ShopUI> shopUI;
    Ref<ClaimSkin> claimSkinUI;
    Ref<GameObject> homeUI;
    Ref<GameObject> gameUI;
    Ref<GameObject> prepareUpdateUI;
    Ref<SkinOfferUI> skinOfferUI;
    Ref<HintRope> hintRope;
    TemplateRef ropePrefab;
    Ref<Cutter> cutter;
    Ref<GameObject> fightSkeleton;
    Ref<EffectPool> groundHitPool;
    Ref<EffectPool> cutEffectPool;
    Ref<EffectPool> balloonPopPool;
    Ref<AnimPool> hitPool;
    std::vector<SkinSetData> skinDatas;
    // Each level is read when it is first played.
    std::vector<LazyAsset<Template>> levelPrefabs;
    Ref<VictoryUI> victoryUI;
    Ref<LoseUI> loseUI;

    Gen onLevelChanged;  // raised before each level is instantiated, after playingLevelId is set
    bool ignoreOffer = false;
    bool fight = false;

    void Serialize(Fields& f) override;
    void Awake() override;
    void OnDestroy() override;

    Level* playingLevel() const { return level.get(); }
    // A rope made during play, as a child of the playing level.
    class Rope* GetRope();
    int playingLevelId() const { return levelId; }
    bool isPlaying() const { return playing; }
    UserData& userData() const;

    void OpenHomeUI(bool value);
    void PlayCurrentLevel();
    void Retry();
    void Hint();
    void Skip();
    void ReplayFromBegin();
    void UseSkinSet(int skinSetId);
    void Fight(Vec2 position);
    void Victory();
    void Lose();
    void IgnoreOffer(bool value) { ignoreOffer = value; }
    // The rigs of a skin set; an id out of range gives the default set.
    const std::vector<std::shared_ptr<const SkeletonData>>& GetSkinSet(int skinSetId) const;
    // Starts a level through the fade (also used by replay paths of the result screens).
    void play(int id);
    // Names, as a "screen" event, what the player sees once an overlay (settings, the shop, an
    // offer) has gone: the topmost of the game scene's screens still open.
    void EmitShowingScreen() const;
    // A panel covering a level in play holds it still (physics, rope fades, the win wait) until
    // it lets go; holds from several panels add up. Nothing is held outside a level...
    void HoldLevel(bool hold);
    // ...but by a full-screen advert, which stops game time on every screen, as a phone stops the
    // game under its advert: the victory panel's bar fills and its fanfare plays once it is gone.
    void HoldScreens(bool hold);
    [[nodiscard]] bool isLevelHeld() const { return levelHolds > 0; }

private:
    void clearOldLevel();
    void closeResultPanels();
    void emitScreen(const char* name) const;
    Routine showHintWhenPlaying();
    void applyHolds() const;

    Ref<Level> level;
    int levelId = 0;
    bool playing = false;
    int levelHolds = 0;
    int screenHolds = 0;
};
