// The one worker that gives back one result (startResultWorker with a ResultLink): the
// result, or what the owner makes of whatever the work threw, reaches the owner on its own
// thread through its event loop, and is taken out once.
#include "sound/SoundWorkers.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QTest>
#include <QThread>

#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

struct Outcome {
    std::optional<int> value;
    std::string error;
};

class Owner : public QObject {
    Q_OBJECT
public:
    using Shared = ResultLink<Outcome>;

    Owner() : shared(std::make_shared<Shared>()) { shared->owner = this; }
    ~Owner() override { shared->giveUp(); }

    void start(std::function<Outcome(const std::atomic<bool>&)> work) {
        startResultWorker<Shared, Outcome>(shared, std::move(work), [](const std::exception& e) {
            if (dynamic_cast<const std::bad_alloc*>(&e) != nullptr) return Outcome{std::nullopt, "no memory"};
            return Outcome{std::nullopt, std::string("failed: ") + e.what()};
        });
    }

    Q_INVOKABLE void take() {
        calledOn = QThread::currentThread();
        if (std::optional<Outcome> o = shared->take()) taken.push_back(std::move(*o));
        // Whatever else comes finds nothing: the result is taken out once.
        if (shared->take()) ++takenTwice;
    }

    std::shared_ptr<Shared> shared;
    std::vector<Outcome> taken;
    int takenTwice = 0;
    QThread* calledOn = nullptr;
};

TEST(ResultWorker, TheResultReachesTheOwnerOnItsThreadOnce) {
    Owner owner;
    QThread* ranOn = nullptr;
    owner.start([&ranOn](const std::atomic<bool>&) {
        ranOn = QThread::currentThread();
        return Outcome{42, {}};
    });
    EXPECT_TRUE(owner.taken.empty()); // never before the event loop turns
    ASSERT_TRUE(QTest::qWaitFor([&] { return !owner.taken.empty(); }, 20000));
    owner.shared->waitUntilDone();
    EXPECT_NE(ranOn, QThread::currentThread());
    EXPECT_EQ(owner.calledOn, QThread::currentThread());
    ASSERT_EQ(owner.taken.size(), 1u);
    EXPECT_EQ(owner.taken.front().value, 42);
    EXPECT_EQ(owner.takenTwice, 0);
    EXPECT_FALSE(owner.shared->take());
}

TEST(ResultWorker, WhatTheWorkThrowsReachesTheOwnerAsItsOwnFailure) {
    struct Case {
        const char* name;
        std::function<void()> fail;
        const char* error;
    };
    const std::vector<Case> cases{
        {"a failure", [] { throw std::runtime_error("a stage broke"); }, "failed: a stage broke"},
        {"out of memory", [] { throw std::bad_alloc(); }, "no memory"},
        {"not even an exception", [] { throw 42; }, "failed: an unknown failure"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Owner owner;
        owner.start([&c](const std::atomic<bool>&) {
            c.fail();
            return Outcome{1, {}};
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return !owner.taken.empty(); }, 20000));
        EXPECT_FALSE(owner.taken.front().value);
        EXPECT_EQ(owner.taken.front().error, c.error);
        owner.shared->waitUntilDone();
    }
}

} // namespace
} // namespace orvane::test

#include "ResultWorkerTest.moc"
