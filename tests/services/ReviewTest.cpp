/*
 * Covers the in-app review request and the store page it falls back on, along with the address
 * check that guards the opener. The manager asks the review API for a flow, waits over several
 * frames until the operation is done, then launches the flow or, on an error, opens the store
 * page. A recording opener takes the place of the system's, and a review API controlled by the
 * test decides when the answer arrives and whether it is an error.
 */
#include <gtest/gtest.h>

#include "game/services/IAReviewManager.h"
#include "game/services/sdk/Review.h"
#include "game/services/sdk/UrlOpener.h"
#include "tests/support/GameFixture.h"

namespace {
using QUOX::IAReviewManager;

constexpr const char* kStorePage = "https://play.google.com/store/apps/details?id=com.quox.plimzo";

TEST(UrlOpenerTest, onlyWebAddressesReachTheSystem)
{
    std::vector<std::string> opened;
    UrlOpener::SetOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    // The scheme is matched without regard to case and must be http or https. A space or line
    // break anywhere is refused, and so is an address without a host, such as one with three
    // slashes in a row.
    const struct {
        const char* url;
        bool opens;
    } cases[] = {
        {"https://example.com/a?b=c", true},
        {"http://example.com", true},
        {"HTTPS://example.com", true},
        {"ftp://example.com", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"https://example.com/a b", false},
        {"https://example.com/\n--x", false},
        {"https://", false},
        {"https:///etc/passwd", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        opened.clear();
        std::string error;
        EXPECT_EQ(UrlOpener::Open(c.url, &error), c.opens) << error;
        // A refused address must not reach the opener at all, besides returning false with its
        // error text.
        EXPECT_EQ(opened.size(), c.opens ? 1u : 0u);
        if (!c.opens) { EXPECT_NE(error.find("not an http or https address"), std::string::npos); }
    }
    UrlOpener::SetOpener(nullptr);
}

// A review API that answers after a few frames.
class SlowReview : public IReviewApi {
public:
    // The list is borrowed from the test and has to outlive this object.
    SlowReview(std::string error, std::vector<std::string>* launched) : error(std::move(error)), launched(launched) {}
    std::shared_ptr<ReviewOperation> RequestReviewFlow() override
    {
        // The outcome is filled in at once but done stays unset, so the manager has to keep
        // waiting until the test sets it.
        request = std::make_shared<ReviewOperation>();
        request->error = error;
        request->result = error.empty() ? "review-info" : "";
        return request;
    }
    std::shared_ptr<ReviewOperation> LaunchReviewFlow(const std::string& info) override
    {
        launched->push_back(info);
        // Already done and without an error, so the launch step does not wait.
        return std::make_shared<ReviewOperation>(ReviewOperation{true, "", ""});
    }
    // Static because the factory hands the API object over to its user, leaving the test no
    // pointer to it. It holds the latest request.
    static inline std::shared_ptr<ReviewOperation> request;

private:
    std::string error;
    std::vector<std::string>* launched;
};

class ReviewTest : public GameFixture {
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        UrlOpener::SetOpener([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
        review = make({{"name", "Review"}, {"components", {{{"type", "IAReviewManager"}}}}})->GetComponent<IAReviewManager>();
    }
    void TearDown() override
    {
        UrlOpener::SetOpener(nullptr);
        Review::SetFactory(nullptr);
        GameFixture::TearDown();
    }
    // Gives the events as text, unlike the named() used in the other test files, so that a test
    // can search the whole entry for a phrase.
    std::vector<std::string> named(const std::string& event) const
    {
        std::vector<std::string> found;
        for (const auto& e : events)
            if (e.at("event") == event) found.push_back(e.dump());
        return found;
    }
    std::vector<std::string> opened;
    IAReviewManager* review = nullptr;
};

TEST_F(ReviewTest, onTheDesktopTheRequestFailsAndTheStorePageOpens)
{
    // No factory is set, so this uses the platform's default review API, whose request fails on
    // the desktop.
    review->RequestReview();
    frames(2);
    EXPECT_EQ(named("review").size(), 1u);
    ASSERT_EQ(named("review_result").size(), 1u);
    EXPECT_NE(named("review_result")[0].find("not available"), std::string::npos);
    EXPECT_EQ(opened, std::vector<std::string>{kStorePage});
    // It can be asked again.
    review->RequestReview();
    frames(2);
    EXPECT_EQ(opened.size(), 2u);
}

TEST_F(ReviewTest, theRoutineWaitsForTheRequestAndOnlyAnErrorOpensThePage)
{
    for (const std::string error : {"", "quota reached"}) {
        SCOPED_TRACE(error);
        std::vector<std::string> launched;
        opened.clear();
        // Error and list are captured by reference and live for one pass of the loop. The next
        // pass installs a new factory, and TearDown removes the last one.
        Review::SetFactory([&] { return std::make_unique<SlowReview>(error, &launched); });
        review->RequestReview();
        // Three frames with the request unanswered: neither the flow nor the store page may open
        // yet.
        frames(3);
        EXPECT_TRUE(launched.empty());
        EXPECT_TRUE(opened.empty());
        // Ends the wait. An empty error hands the result on to the launch step, while a filled one
        // skips it and opens the page.
        SlowReview::request->done = true;
        frames(2);
        if (error.empty()) {
            EXPECT_EQ(launched, std::vector<std::string>{"review-info"});
            EXPECT_TRUE(opened.empty());
        } else {
            EXPECT_TRUE(launched.empty());
            EXPECT_EQ(opened, std::vector<std::string>{kStorePage});
        }
    }
}

TEST_F(ReviewTest, anEmptyStoreAddressOpensNothing)
{
    // With no address set, openURL must stop before it calls the opener or records an open_url
    // event.
    review->AndroidRatingURI = "";
    review->openURL();
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(named("open_url").empty());
}
}  // namespace
