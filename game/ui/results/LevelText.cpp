/*
 * Writes the level caption each time the object is enabled. In track mode it reads the saved level
 * once and does not follow later changes; otherwise it shows the level being played and subscribes
 * to level changes until it is disabled.
 */
#include "game/ui/results/LevelText.h"

#include <string>

#include "engine/core/Fields.h"
#include "engine/ui/Text.h"
#include "game/flow/GameManager.h"
#include "game/flow/GamePlay.h"

void LevelText::Serialize(Fields& f)
{
    f("inTrack", inTrack);
    f("levelText", levelText);
}

void LevelText::show(int levelId)
{
    // Level ids count from 0, so id 0 reads "Level 1".
    if (Text* t = levelText ? levelText.get() : GetComponent<Text>()) t->text = "Level " + std::to_string(levelId + 1);
}

void LevelText::OnEnable()
{
    if (inTrack) {
        GameManager* manager = GameManager::instance();
        if (!manager) return;
        const int next = manager->userData().currentLevelId;
        // Every level done: there is no level with the next number to name.
        const GamePlay* game = GamePlay::instance();
        Text* t = levelText ? levelText.get() : GetComponent<Text>();
        // With 20 levels the last id is 19, so a saved id of 20 means all are done.
        if (game && t && next >= static_cast<int>(game->levelPrefabs.size())) t->text = "All done!";
        else show(next);
        return;
    }
    GamePlay* game = GamePlay::instance();
    if (!game) return;
    const Ref<LevelText> self(this);
    token = game->onLevelChanged.Subscribe([self] {
        GamePlay* g = GamePlay::instance();
        if (LevelText* t = self.get(); t && g) t->show(g->playingLevelId());
    });
    // The subscription only reports later changes, so the present level is written here.
    show(game->playingLevelId());
}

void LevelText::OnDisable()
{
    if (inTrack || token == 0) return;
    // While the scene is torn down GamePlay may already be gone.
    if (GamePlay* game = GamePlay::instance()) game->onLevelChanged.Unsubscribe(token);
    // Zero marks that there is no subscription to remove.
    token = 0;
}
