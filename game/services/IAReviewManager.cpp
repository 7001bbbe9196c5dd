/*
 * Runs the review request as a routine that polls the store's answers once a frame, and falls back
 * to the store page when the request reports an error.
 */
#include "game/services/IAReviewManager.h"

#include "engine/core/Fields.h"
#include "engine/platform/EventLog.h"
#include "engine/platform/Log.h"
#include "game/services/sdk/Review.h"
#include "game/services/sdk/UrlOpener.h"

namespace QUOX {
void IAReviewManager::Serialize(Fields& f)
{
    f("STORE_APP_ID", STORE_APP_ID);
    f("AndroidRatingURI", AndroidRatingURI);
    f("IOSRatingURI", IOSRatingURI);
}

void IAReviewManager::RequestReview() { StartRoutine(requestReview()); }

Routine IAReviewManager::requestReview()
{
    Log::Info("review");
    EventLog::Emit("review");
    const auto manager = Review::CreateManager();
    const auto request = manager->RequestReviewFlow();
    while (!request->done) co_await NextFrame();
    Log::Info("review result " + request->result);
    EventLog::Emit("review_result", {{"result", request->result}, {"error", request->error}});
    // Only a failed request reaches openURL; once the dialog is launched the routine ends,
    // whatever came of it.
    if (request->error.empty()) {
        // Whether the player rated is not ours to know.
        const auto launch = manager->LaunchReviewFlow(request->result);
        while (!launch->done) co_await NextFrame();
        co_return;
    }
    openURL();
}

void IAReviewManager::openURL()
{
    std::string url = AndroidRatingURI;
    const std::string id = Review::ApplicationIdentifier();
    // The search resumes after the inserted identifier, so replaced text is not scanned again and
    // the loop ends. With the identifier "com.example.game", "id={0}" becomes
    // "id=com.example.game".
    for (auto at = url.find("{0}"); at != std::string::npos; at = url.find("{0}", at + id.size())) url.replace(at, 3, id);
    if (url.empty()) {
        Log::Warning("Unable to open URL, invalid OS");
        return;
    }
    std::string error;
    if (!UrlOpener::Open(url, &error)) Log::Error("store page not opened: " + error + ": " + url);
}
}  // namespace QUOX
