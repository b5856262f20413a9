#pragma once
// The one way a view observes the model: every subscription to a project's, a layer's or a
// preference's changes goes through here, so no view connects to `changed` by hand.
//
// - `watch`: a refresh coalesced to one call per event-loop turn, however many of the
//   watched fields change in it; into a `Coalescer` of its own or a shared one (several
//   sources, one refresh), optionally only while a condition holds when the change comes
//   (a row follows the playhead only while its parameter is animated).
// - `watchNow`: an action run at once, inside the change, for state that must never lag
//   behind the model (an index that painting reads, a playhead strip to repaint).
// - `LayerWatch`: one layer followed by id (or the selected layer). Undo, redo and open
//   replace every layer object, so it reconnects when the project's `layers` change.
// - `watchLayers`: every layer of the project, reconnected at once when the list changes;
//   `watchLayersNow` runs an action at once for such a change instead.
// - `watchPref`: one key of the user defaults, at once.
// Every subscription ends with its owner (or its coalescer); a refresh still pending when
// the owner goes is dropped.

#include "model/ProjectModel.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <algorithm>
#include <chrono>
#include <functional>
#include <initializer_list>
#include <list>
#include <optional>
#include <vector>

namespace orvane {

// Which fields of a model a subscription hears: the ones listed, or all but the ones listed.
template <class Field>
class Fields {
public:
    Fields(std::initializer_list<Field> listed) : listed_(listed) {}
    static Fields allBut(std::initializer_list<Field> left) {
        Fields f(left);
        f.allBut_ = true;
        return f;
    }
    bool has(Field f) const { return (std::find(listed_.begin(), listed_.end(), f) != listed_.end()) != allBut_; }

private:
    std::vector<Field> listed_;
    bool allBut_ = false;
};
using ProjectFields = Fields<ProjectModel::Field>;
using LayerFields = Fields<LayerModel::Field>;

// Calls `refresh` once per event-loop turn after any number of requests; owned by a QObject.
// The refreshes waiting run in the order they were asked for; those beyond a turn's share of
// time (see setTurnShare) run in the turns that follow.
class Coalescer : public QObject {
    Q_OBJECT
public:
    Coalescer(QObject* owner, std::function<void()> refresh);
    void request();
    // Runs a pending refresh now (tests, and views that must be current before painting).
    void flush();
    // Whether a refresh waits for the next turn.
    bool pending() const { return pending_; }
    // Runs every refresh still waiting for its turn, in the order they were asked for, and
    // those they ask for in turn. The window runs them after each key, click and shortcut,
    // so that a key typed ahead, read in the same turn as the one before it, acts on the
    // window as that key left it (the bar it showed, the focus it moved).
    static void flushAll();
    // Runs `act` once, in the order of the refreshes waiting now (after those asked for
    // before it), unless `owner` goes first.
    static void once(QObject* owner, std::function<void()> act);
    // How long the refreshes run in one turn may take before the rest wait for the next
    // turn (at least one runs a turn). Unbounded unless set: every refresh waiting runs in
    // one turn. The windowed program sets `kWindowTurnShare`, so that a change every view of
    // a large project refreshes for leaves the window answering between them.
    static void setTurnShare(std::chrono::nanoseconds share);
    static std::chrono::nanoseconds turnShare();
    static constexpr std::chrono::milliseconds kWindowTurnShare{16}; // a frame

    ~Coalescer() override;

protected:
    bool event(QEvent* e) override;

private:
    std::function<void()> refresh_;
    bool pending_ = false;
    std::list<Coalescer*>::iterator place_; // in the waiting list while pending
};

// Calls `refresh` (coalesced) when one of `fields` of `project` changes. The subscription
// ends with `owner`.
Coalescer* watch(QObject* owner, ProjectModel& project, ProjectFields fields, std::function<void()> refresh);
// Requests `into`'s refresh when one of `fields` changes and `when` (if given) holds at
// that moment. The subscription ends with `into`.
void watch(Coalescer* into, ProjectModel& project, ProjectFields fields, std::function<bool()> when = {});

// Runs `act` at once, inside the change, for every change of one of `fields`.
void watchNow(QObject* owner, ProjectModel& project, ProjectFields fields,
              std::function<void(ProjectModel::Field)> act);

// Requests `into`'s refresh when one of `fields` of any layer of the project changes, and
// when layers are added, removed or replaced. The subscription ends with `into`.
void watchLayers(Coalescer* into, ProjectModel& project, LayerFields fields);

// Runs `act` at once, inside the change, when one of `fields` of any layer of the project
// changes, and when layers are added, removed or replaced. The subscription ends with `owner`.
void watchLayersNow(QObject* owner, ProjectModel& project, LayerFields fields, std::function<void()> act);

// Runs `act` at once whenever the user default `key` is written.
void watchPref(QObject* owner, const QString& key, std::function<void()> act);

// Follows the layer with id `layerId` (or, when absent, the project's selected layer):
// `refresh` runs (coalesced) when one of `fields` of that layer changes, when the layer
// object is replaced, or when the selection moves to another layer.
class LayerWatch : public QObject {
    Q_OBJECT
public:
    LayerWatch(QObject* owner, ProjectModel& project, std::optional<QUuid> layerId, LayerFields fields,
               std::function<void()> refresh);
    // The watched layer now, looked up by id; null when it is gone.
    LayerModel* layer() const { return layer_.data(); }
    void flush() { coalescer_->flush(); }

private:
    void rebind();

    ProjectModel& project_;
    std::optional<QUuid> fixedId_;
    LayerFields fields_;
    Coalescer* coalescer_;
    QPointer<LayerModel> layer_;
    QMetaObject::Connection connection_;
};

} // namespace orvane
