#include "Watch.h"

#include "Prefs.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <list>

namespace orvane {

namespace {

// Keeps one connection to every layer of a project, remade at once when the list changes,
// so a change of a layer that was just added is never missed; tells `heard` of every change.
class EveryLayer : public QObject {
public:
    EveryLayer(QObject* owner, ProjectModel& project, LayerFields fields, std::function<void()> heard)
        : QObject(owner), project_(project), fields_(std::move(fields)), heard_(std::move(heard)) {
        connect(&project_, &ProjectModel::changed, this, [this](ProjectModel::Field f) {
            if (f != ProjectModel::Field::layers) return;
            rebind();
            heard_();
        });
        rebind();
    }

private:
    void rebind() {
        for (const auto& c : connections_) disconnect(c);
        connections_.clear();
        for (const LayerPtr& layer : project_.layers())
            connections_.push_back(connect(layer.get(), &LayerModel::changed, this, [this](LayerModel::Field f) {
                if (fields_.has(f)) heard_();
            }));
    }

    ProjectModel& project_;
    LayerFields fields_;
    std::function<void()> heard_;
    std::vector<QMetaObject::Connection> connections_;
};

// The coalescers that wait for their turn, in the order they were asked. Only the window's
// thread uses them.
std::list<Coalescer*>& waiting() {
    static auto* list = new std::list<Coalescer*>; // kept to the end: owners may outlive statics
    return *list;
}

// The refreshes waiting run from one posted call a turn, in the order asked. Once those run
// in a turn have taken `g_turnShare`, the rest wait for the next turn: the window answers in
// between (a change of 10,000 layers has several views refresh for tens of ms each, and
// together they would hold the window for all of them at once).
std::chrono::nanoseconds g_turnShare = std::chrono::nanoseconds::max();
// The application the call to run them is posted to (none while none is posted); a call
// posted to an application gone went with it.
QPointer<QCoreApplication> postedTo;

// Delivers each refresh as an event to its coalescer: whoever watches the events of the
// window's thread sees which view's refresh it was.
QEvent::Type refreshEvent() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void runWaiting();

void postRun() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || (postedTo && postedTo == app)) return;
    postedTo = app;
    QTimer::singleShot(0, app, runWaiting);
}

void runWaiting() {
    postedTo = nullptr;
    const auto start = std::chrono::steady_clock::now();
    // Those asked for before this turn: what they ask for in turn waits for the next one.
    for (std::size_t n = waiting().size(); n > 0 && !waiting().empty(); --n) {
        QEvent run(refreshEvent());
        QCoreApplication::sendEvent(waiting().front(), &run);
        if (std::chrono::steady_clock::now() - start >= g_turnShare) break;
    }
    if (!waiting().empty()) postRun();
}

} // namespace

Coalescer::Coalescer(QObject* owner, std::function<void()> refresh)
    : QObject(owner), refresh_(std::move(refresh)) {}

Coalescer::~Coalescer() {
    if (pending_) waiting().erase(place_);
}

void Coalescer::once(QObject* owner, std::function<void()> act) {
    auto* c = new Coalescer(owner, {});
    c->refresh_ = [c, act = std::move(act)] {
        c->deleteLater();
        act();
    };
    c->request();
}

void Coalescer::request() {
    if (pending_) return;
    pending_ = true;
    place_ = waiting().insert(waiting().end(), this);
    postRun();
}

bool Coalescer::event(QEvent* e) {
    if (e->type() != refreshEvent()) return QObject::event(e);
    flush();
    return true;
}

void Coalescer::setTurnShare(std::chrono::nanoseconds share) { g_turnShare = share; }

std::chrono::nanoseconds Coalescer::turnShare() { return g_turnShare; }

void Coalescer::flush() {
    if (!pending_) return;
    pending_ = false;
    waiting().erase(place_);
    refresh_();
}

void Coalescer::flushAll() {
    // A refresh may ask for others (a bar shown lays its view out again); they run in the
    // same call, up to a bound that ends refreshes asking for each other forever: the ones
    // left then run at their turn as ever. Each refresh is taken off the list before it
    // runs, so one that deletes another's owner leaves nothing dangling here.
    static bool flushing = false;
    if (flushing) return;
    flushing = true;
    for (int round = 0; round < 4 && !waiting().empty(); ++round)
        for (std::size_t n = waiting().size(); n > 0 && !waiting().empty(); --n) waiting().front()->flush();
    flushing = false;
}

Coalescer* watch(QObject* owner, ProjectModel& project, ProjectFields fields, std::function<void()> refresh) {
    auto* c = new Coalescer(owner, std::move(refresh));
    watch(c, project, std::move(fields));
    return c;
}

void watch(Coalescer* into, ProjectModel& project, ProjectFields fields, std::function<bool()> when) {
    QObject::connect(&project, &ProjectModel::changed, into,
                     [into, fields = std::move(fields), when = std::move(when)](ProjectModel::Field f) {
                         if (fields.has(f) && (!when || when())) into->request();
                     });
}

void watchNow(QObject* owner, ProjectModel& project, ProjectFields fields,
              std::function<void(ProjectModel::Field)> act) {
    QObject::connect(&project, &ProjectModel::changed, owner,
                     [fields = std::move(fields), act = std::move(act)](ProjectModel::Field f) {
                         if (fields.has(f)) act(f);
                     });
}

void watchLayers(Coalescer* into, ProjectModel& project, LayerFields fields) {
    new EveryLayer(into, project, std::move(fields), [into] { into->request(); });
}

void watchLayersNow(QObject* owner, ProjectModel& project, LayerFields fields, std::function<void()> act) {
    new EveryLayer(owner, project, std::move(fields), std::move(act));
}

void watchPref(QObject* owner, const QString& key, std::function<void()> act) {
    QObject::connect(&Prefs::shared(), &Prefs::changed, owner, [key, act = std::move(act)](const QString& written) {
        if (written == key) act();
    });
}

LayerWatch::LayerWatch(QObject* owner, ProjectModel& project, std::optional<QUuid> layerId, LayerFields fields,
                       std::function<void()> refresh)
    : QObject(owner), project_(project), fixedId_(std::move(layerId)), fields_(std::move(fields)),
      coalescer_(new Coalescer(this, std::move(refresh))) {
    watchNow(this, project_, {ProjectModel::Field::layers, ProjectModel::Field::selectedID}, [this](ProjectModel::Field f) {
        if (f == ProjectModel::Field::layers || !fixedId_) rebind();
    });
    rebind();
}

void LayerWatch::rebind() {
    LayerModel* now = fixedId_ ? project_.layer(*fixedId_) : project_.selectedLayer();
    if (now == layer_.data()) return;
    disconnect(connection_);
    connection_ = {};
    layer_ = now;
    if (now) {
        connection_ = connect(now, &LayerModel::changed, this, [this](LayerModel::Field f) {
            if (fields_.has(f)) coalescer_->request();
        });
    }
    coalescer_->request();
}

} // namespace orvane
