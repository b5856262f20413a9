// The observation helper: coalesced and immediate subscriptions, a condition checked when
// the change comes, every layer followed as layers come and go, one layer followed by id,
// user defaults by key, and nothing called once the view that subscribed is gone.
#include "editor/Prefs.h"
#include "editor/Watch.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace orvane;
using F = ProjectModel::Field;
using L = LayerModel::Field;

namespace {

void turn() {
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// A project with two layers, a view's counter of refreshes and a condition to switch.
struct World {
    World() {
        project.setLayers({a, b});
        project.setSelectedID(a->id());
    }
    // Lets what is pending run, then starts counting afresh.
    void settle() {
        turn();
        calls = 0;
    }

    ProjectModel project;
    std::shared_ptr<LayerModel> a = std::make_shared<LayerModel>();
    std::shared_ptr<LayerModel> b = std::make_shared<LayerModel>();
    int calls = 0;
    bool condition = true;
};

using Subscribe = std::function<void(QObject& owner, World& w)>;
using Change = std::function<void(World& w)>;

const Subscribe kTimeLater = [](QObject& owner, World& w) { watch(&owner, w.project, {F::time}, [&w] { ++w.calls; }); };
const Subscribe kTimeNow = [](QObject& owner, World& w) {
    watchNow(&owner, w.project, {F::time, F::fps}, [&w](F f) { w.calls += f == F::time ? 1 : 100; });
};
const Subscribe kTimeWhile = [](QObject& owner, World& w) {
    auto* c = new Coalescer(&owner, [&w] { ++w.calls; });
    watch(c, w.project, {F::time}, [&w] { return w.condition; });
};
const Subscribe kEveryLayerName = [](QObject& owner, World& w) {
    watchLayers(new Coalescer(&owner, [&w] { ++w.calls; }), w.project, {L::name});
};
const Subscribe kEveryLayerButName = [](QObject& owner, World& w) {
    watchLayers(new Coalescer(&owner, [&w] { ++w.calls; }), w.project, LayerFields::allBut({L::name}));
};
const Subscribe kSelectedLayerName = [](QObject& owner, World& w) {
    new LayerWatch(&owner, w.project, std::nullopt, {L::name}, [&w] { ++w.calls; });
};
const Subscribe kPref = [](QObject& owner, World& w) { watchPref(&owner, "watch.key", [&w] { ++w.calls; }); };

} // namespace

TEST(Watch, CallsWhatEachFormPromises) {
    Prefs::shared().setMemoryOnly(true);
    const struct {
        const char* what;
        Subscribe subscribe;
        Change change;
        int atOnce;    // calls made inside the change
        int afterTurn; // calls once the event loop has turned
    } cases[] = {
        {"deferred: many changes, one refresh a turn later", kTimeLater,
         [](World& w) {
             w.project.setTime(1);
             w.project.setTime(2);
         },
         0, 1},
        {"deferred: a field not watched", kTimeLater, [](World& w) { w.project.setLoop(true); }, 0, 0},
        {"immediate: every change, inside it, with its field", kTimeNow,
         [](World& w) {
             w.project.setTime(1);
             w.project.setTime(2);
         },
         2, 2},
        {"immediate: a field not watched", kTimeNow, [](World& w) { w.project.setLoop(true); }, 0, 0},
        {"condition holding when the change comes", kTimeWhile, [](World& w) { w.project.setTime(1); }, 0, 1},
        {"condition failing when the change comes", kTimeWhile,
         [](World& w) {
             w.condition = false;
             w.project.setTime(1);
             w.condition = true; // what counts is the moment of the change
         },
         0, 0},
        {"every layer: a layer there from the start", kEveryLayerName, [](World& w) { w.b->setName("b"); }, 0, 1},
        {"every layer: a field not watched", kEveryLayerName, [](World& w) { w.b->setVisible(false); }, 0, 0},
        {"every layer: adding a layer is a change", kEveryLayerName,
         [](World& w) { w.project.appendLayer(std::make_shared<LayerModel>()); }, 0, 1},
        {"every layer: a layer added later is heard", kEveryLayerName,
         [](World& w) {
             auto c = std::make_shared<LayerModel>();
             w.project.appendLayer(c);
             w.settle();
             c->setName("c");
         },
         0, 1},
        {"every layer: a removed layer is not heard", kEveryLayerName,
         [](World& w) {
             w.project.setLayers({w.a});
             w.settle();
             w.b->setName("gone");
         },
         0, 0},
        {"every layer: a replaced object is heard, its old one not", kEveryLayerName,
         [](World& w) {
             auto a2 = std::make_shared<LayerModel>(w.a->id());
             w.project.setLayers({a2, w.b});
             w.settle();
             w.a->setName("old");
             turn();
             EXPECT_EQ(w.calls, 0);
             a2->setName("new");
         },
         0, 1},
        {"every layer, all fields but one: that one", kEveryLayerButName, [](World& w) { w.a->setName("x"); }, 0, 0},
        {"every layer, all fields but one: another", kEveryLayerButName, [](World& w) { w.a->setVisible(false); }, 0,
         1},
        {"selected layer: its field", kSelectedLayerName, [](World& w) { w.a->setName("x"); }, 0, 1},
        {"selected layer: another layer's field", kSelectedLayerName, [](World& w) { w.b->setName("x"); }, 0, 0},
        {"selected layer: the selection moves", kSelectedLayerName,
         [](World& w) {
             w.project.setSelectedID(w.b->id());
             w.settle();
             w.b->setName("x");
         },
         0, 1},
        {"user default: its key, at once", kPref, [](World&) { Prefs::shared().setValue("watch.key", 1); }, 1, 1},
        {"user default: another key", kPref, [](World&) { Prefs::shared().setValue("watch.other", 1); }, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        QObject owner;
        c.subscribe(owner, w);
        w.settle();
        c.change(w);
        EXPECT_EQ(w.calls, c.atOnce);
        turn();
        EXPECT_EQ(w.calls, c.afterTurn);
    }
}

// A view that goes away with a refresh pending is never called again, and the model may
// go on changing (or go away) without it.
TEST(Watch, NothingIsCalledOnceTheViewIsGone) {
    Prefs::shared().setMemoryOnly(true);
    const struct {
        const char* what;
        Subscribe subscribe;
        Change change;
    } cases[] = {
        {"deferred", kTimeLater, [](World& w) { w.project.setTime(w.project.time() + 1); }},
        {"immediate", kTimeNow, [](World& w) { w.project.setTime(w.project.time() + 1); }},
        {"with a condition", kTimeWhile, [](World& w) { w.project.setTime(w.project.time() + 1); }},
        {"every layer", kEveryLayerName,
         [](World& w) {
             w.a->setName(w.a->name() + "x");
             w.project.appendLayer(std::make_shared<LayerModel>());
         }},
        {"selected layer", kSelectedLayerName,
         [](World& w) {
             w.a->setName(w.a->name() + "x");
             w.project.setLayers({w.b});
         }},
        {"user default", kPref, [](World& w) { Prefs::shared().setValue("watch.key", w.calls + 1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        auto owner = std::make_unique<QObject>();
        c.subscribe(*owner, w);
        w.settle();
        c.change(w);
        const int before = w.calls;
        owner.reset();
        turn();
        c.change(w);
        turn();
        EXPECT_EQ(w.calls, before);
    }
    // The model going first leaves the view's subscriptions harmless.
    for (const Subscribe& s : {kTimeLater, kTimeNow, kTimeWhile, kEveryLayerName, kSelectedLayerName}) {
        auto w = std::make_unique<World>();
        QObject owner;
        s(owner, *w);
        w->settle();
        w.reset();
        turn();
    }
}

TEST(Watch, ManyChangesInOneTurnRefreshOnce) {
    ProjectModel project;
    QObject owner;
    int refreshes = 0;
    watch(&owner, project, {ProjectModel::Field::time, ProjectModel::Field::fps}, [&] { ++refreshes; });
    project.setTime(1);
    project.setTime(2);
    project.setFpsUnchecked(12);
    project.setLoop(true); // not watched
    EXPECT_EQ(refreshes, 0);
    turn();
    EXPECT_EQ(refreshes, 1);
    project.setLoop(false);
    turn();
    EXPECT_EQ(refreshes, 1);
}

// What the window runs after each input: every refresh still waiting, in the order asked,
// with the ones they ask for; one whose owner a refresh deletes is skipped; refreshes that
// ask for each other without end stop within the call and go on at their turn.
TEST(Watch, FlushAllRunsWhatWaitsInOrderAndEnds) {
    std::vector<std::string> ran;
    auto owner = std::make_unique<QObject>();
    auto* doomed = new QObject(owner.get());
    Coalescer* second = nullptr;
    auto* first = new Coalescer(owner.get(), [&] {
        ran.push_back("first");
        delete doomed; // with the third, still waiting
        second->request();
    });
    second = new Coalescer(owner.get(), [&] { ran.push_back("second"); });
    auto* third = new Coalescer(doomed, [&] { ran.push_back("third"); });
    second->request();
    first->request();
    third->request();
    Coalescer::flushAll();
    EXPECT_EQ(ran, (std::vector<std::string>{"second", "first", "second"}));
    EXPECT_FALSE(first->pending());
    EXPECT_FALSE(second->pending());

    // Two that ask for each other forever: the call ends, and they go on at their turns.
    int pings = 0;
    Coalescer* pong = nullptr;
    auto* ping = new Coalescer(owner.get(), [&] { ++pings, pong->request(); });
    pong = new Coalescer(owner.get(), [&] { ping->request(); });
    ping->request();
    Coalescer::flushAll();
    const int inOneCall = pings;
    EXPECT_GT(inOneCall, 1);
    EXPECT_LT(inOneCall, 10);
    turn();
    EXPECT_GT(pings, inOneCall);
    owner.reset(); // a refresh still waiting goes with its owner
    Coalescer::flushAll();
    turn();
}

// Refreshes waiting run in the order asked for; once a turn's share of time is spent the
// rest wait for the next turn, still in order, after which the ones asked for meanwhile
// run. With no share at all, each turn runs one.
TEST(Watch, RefreshesBeyondATurnsShareRunInTheNextTurnsInOrder) {
    struct OneATurn {
        std::chrono::nanoseconds was = Coalescer::turnShare();
        OneATurn() { Coalescer::setTurnShare(std::chrono::nanoseconds(0)); }
        ~OneATurn() { Coalescer::setTurnShare(was); }
    } oneATurn;
    std::vector<std::string> ran;
    QObject owner;
    Coalescer* late = nullptr;
    auto* a = new Coalescer(&owner, [&] {
        ran.push_back("a");
        late->request();
    });
    auto* b = new Coalescer(&owner, [&] { ran.push_back("b"); });
    auto* c = new Coalescer(&owner, [&] { ran.push_back("c"); });
    late = new Coalescer(&owner, [&] { ran.push_back("late"); });
    c->request();
    a->request();
    b->request();
    const std::vector<std::vector<std::string>> turns{
        {"c"}, {"c", "a"}, {"c", "a", "b"}, {"c", "a", "b", "late"}, {"c", "a", "b", "late"}};
    for (const auto& expected : turns) {
        QCoreApplication::processEvents();
        EXPECT_EQ(ran, expected);
    }
    // What waits when the window runs everything after an input runs at once, in order.
    ran.clear();
    b->request();
    a->request();
    Coalescer::flushAll();
    EXPECT_EQ(ran, (std::vector<std::string>{"b", "a", "late"}));
    EXPECT_FALSE(late->pending());
}

TEST(Watch, LayerWatchFollowsTheLayerById) {
    ProjectModel project;
    auto a = std::make_shared<LayerModel>();
    project.setLayers({a});
    project.setSelectedID(a->id());
    QObject owner;
    int refreshes = 0;
    LayerWatch w(&owner, project, std::nullopt, {LayerModel::Field::name}, [&] { ++refreshes; });
    EXPECT_EQ(w.layer(), a.get());
    a->setName("x");
    turn();
    EXPECT_EQ(refreshes, 1);

    // Undo and open replace the layer object under the same id.
    auto a2 = std::make_shared<LayerModel>(a->id());
    project.setLayers({a2});
    turn();
    EXPECT_EQ(w.layer(), a2.get());
    EXPECT_EQ(refreshes, 2);
    a->setName("old object");
    turn();
    EXPECT_EQ(refreshes, 2);
    a2->setName("y");
    turn();
    EXPECT_EQ(refreshes, 3);

    project.setSelectedID(std::nullopt);
    turn();
    EXPECT_EQ(w.layer(), nullptr);
}
