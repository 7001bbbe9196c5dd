/*
 * Creates review managers through the installed factory, or desktop ones when there is none.
 * Desktop operations come back already finished with an error, so a caller polling done sees the
 * failure on its first look.
 */
#include "game/services/sdk/Review.h"

namespace {
Review::Factory& factory()
{
    static Review::Factory f;
    return f;
}

std::shared_ptr<ReviewOperation> failed(const char* error)
{
    auto op = std::make_shared<ReviewOperation>();
    op->done = true;
    op->error = error;
    return op;
}
}  // namespace

std::shared_ptr<ReviewOperation> DesktopReview::RequestReviewFlow()
{
    return failed("in-app review is not available on the desktop");
}

std::shared_ptr<ReviewOperation> DesktopReview::LaunchReviewFlow(const std::string&)
{
    return failed("in-app review is not available on the desktop");
}

namespace Review {
std::unique_ptr<IReviewApi> CreateManager()
{
    // An empty std::function tests false, so setting a null factory restores the default.
    if (factory()) return factory()();
    return std::make_unique<DesktopReview>();
}

void SetFactory(Factory f) { factory() = std::move(f); }

const char* ApplicationIdentifier() { return "com.quox.plimzo"; }
}  // namespace Review
