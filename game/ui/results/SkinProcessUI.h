#pragma once
#include <memory>
#include <vector>

#include "engine/core/Component.h"

class Slider;
class Text;
class SkeletonGraphic;
class JellyEffect;
class VictoryUI;
class UserData;

// The bar toward the next skin set on the victory panel: a point per win of the saved current
// level, a claim when full, then a new set to earn among those not owned yet.
class SkinProcessUI : public Behaviour {
public:
    Ref<Slider> slider;
    Ref<Text> percentText;
    Ref<SkeletonGraphic> skeleton;
    Ref<JellyEffect> jellyEffect;
    Ref<VictoryUI> victoryUI;
    int maxPoint = 10;
    // The mission: [0] the set being earned (-1 when none is left), [1] the points. The same array
    // as the user data's, so a point added here is what the next save writes.
    std::shared_ptr<std::vector<int>> currentProgress;
    bool full = false;
    bool awake = false;
    float currentPercent = 0;
    float targetPercent = 0;
    bool waitClaim = false;

    void Serialize(Fields& f) override;
    void OnEnable() override;
    // Prepares the bar for one victory; `increase`: the level won was the saved current one.
    void Show(VictoryUI* victory, bool increase);

private:
    bool newMission(int prevSSId);
    Routine play();
    void hide();
    void finish();
    void showPercent();
    // Makes the texts of every whole percent between the two fill fractions.
    void preparePercents(float from, float to);
    void dressPreview(int skinSetId, int side);
    void preparePreview();
    void emitProgress() const;
    // One frame's step of the fill toward `target`; false once it is there.
    bool stepToward(float target, float ratePerSecond);
    UserData* userData = nullptr;
};
