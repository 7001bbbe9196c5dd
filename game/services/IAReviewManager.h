#pragma once
#include <string>

#include "engine/routine/Routine.h"
#include "game/core/Singleton.h"

namespace QUOX {

// Asks the store for its rating dialog; where the store cannot show one, opens the game's store page.
class IAReviewManager : public Singleton<IAReviewManager> {
public:
    std::string STORE_APP_ID;
    // "{0}" becomes the application identifier.
    std::string AndroidRatingURI = "https://play.google.com/store/apps/details?id={0}";
    std::string IOSRatingURI = "https://apps.apple.com/app/id{0}";

    void Serialize(Fields& f) override;

    // For a control in a scene: starts the review routine; it can be started again at any time.
    void RequestReview();
    void openURL();

private:
    Routine requestReview();
};

}  // namespace QUOX
