#pragma once
#include <functional>
#include <memory>
#include <string>

// The store's in-app review API, behind an interface so a phone build can plug in its platform's.
// Each step is asynchronous: the caller polls `done` once a frame.
struct ReviewOperation {
    bool done = false;
    std::string error;   // empty when the step succeeded
    std::string result;  // the review information the request obtained
};

class IReviewApi {
public:
    virtual ~IReviewApi() = default;
    virtual std::shared_ptr<ReviewOperation> RequestReviewFlow() = 0;
    virtual std::shared_ptr<ReviewOperation> LaunchReviewFlow(const std::string& reviewInfo) = 0;
};

// The desktop has no in-app review: every request fails at once, so the store page opens instead.
class DesktopReview : public IReviewApi {
public:
    std::shared_ptr<ReviewOperation> RequestReviewFlow() override;
    std::shared_ptr<ReviewOperation> LaunchReviewFlow(const std::string& reviewInfo) override;
};

namespace Review {
using Factory = std::function<std::unique_ptr<IReviewApi>()>;
// A new manager of the API in use; the desktop stand-in unless replaced.
std::unique_ptr<IReviewApi> CreateManager();
// Null brings back the desktop stand-in.
void SetFactory(Factory factory);
// The game's identifier in the stores.
const char* ApplicationIdentifier();
}  // namespace Review
