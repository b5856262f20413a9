#pragma once
// The scrolled content of the node editor: it lays the cards out, keeps one card widget
// per card that lies near the view (within a view's width and height of it; moved and
// updated, never rebuilt while playing), and paints the wires under them: dashed feed
// wires, link wires glowing with their band's level, and the wire being dragged out of a
// band's port. A project of thousands of layers or bands so holds a few dozen card
// widgets, made as the view moves. A click that reaches it (no card was hit) picks the
// nearest wire.

#include "soundlinks/rules/NodeLayout.h"
#include "soundlinks/rules/NodeWires.h"
#include "soundlinks/rules/WireRaster.h"

#include "model/ProjectModel.h"

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace orvane {
class Coalescer;
}

namespace orvane::nodes {

class NodeCard;
class SoundCard;
class BandCard;
class TargetCard;

// Asks the user for a sound file and installs it; the shell hands in the timeline's.
using AddAudio = std::function<void(ProjectModel&)>;

class NodeCanvas : public QWidget {
    Q_OBJECT
public:
    NodeCanvas(ProjectModel& project, AddAudio addAudio, QWidget* parent = nullptr);

    ProjectModel& project() const { return project_; }
    const AddAudio& addAudio() const { return addAudio_; }
    const Layout& layout() const { return layout_; }
    const LinkIndex& linkIndex() const { return *links_; }
    CardDrag& cardDrag() { return cardDrag_; }

    // Runs a pending relayout now.
    void flush();

    // The card with this node key, for tests and the editor; null for a card far from the
    // view.
    NodeCard* card(const QString& key) const;

    // Layer cards that list all their parameters, by node key.
    const std::set<QString>& expanded() const { return expanded_; }
    void toggleExpanded(const QString& key);

    // The wire being dragged out of a band's port.
    void setPending(const QUuid& band, Point to);
    // Ends the port drag: a drop on a parameter row links the band to it and selects the link.
    void dropPending(const QUuid& band, Point at);

signals:
    // After every relayout (the content size may have changed).
    void laidOut();

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    // The view scrolled (its scroll area moves the canvas) or changed its size.
    void moveEvent(QMoveEvent* e) override;
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // How far beyond the view cards have their widgets, at least.
    static constexpr double kBuiltMargin = 1000;

    void relayout();
    // The card widgets of the cards near the view made, those of cards far from it
    // dropped, and all of them placed and brought up to date.
    void placeCards();
    // The part of the canvas the view shows, grown by a view's size on every side.
    QRectF nearRect() const;
    void playheadMoved();
    void selectionChanged();
    QRegion wireRegion();

    // The wires' shapes, kept between frames: only their colours follow the playhead.
    struct WireShape {
        LinkWire wire;
        Polyline line;
    };
    const std::vector<WireShape>& wireShapes();
    const std::vector<Polyline>& feedShapes();
    // Background, feed wires and link wires of the exposed area, composed in frame_.
    void composeFrame(const QRect& box, double scale);

    ProjectModel& project_;
    AddAudio addAudio_;
    Layout layout_;
    std::optional<LinkIndex> links_;
    std::set<QString> expanded_;
    CardDrag cardDrag_;
    struct Pending {
        QUuid band;
        Point to;
    };
    std::optional<Pending> pending_;
    bool tapPressed_ = false;
    bool shapesStale_ = true;
    std::vector<WireShape> wireShapes_;
    std::vector<Polyline> feedShapes_;
    QImage frame_;
    RasterScratch scratch_;

    SoundCard* sound_ = nullptr;
    std::map<QUuid, BandCard*> bandCards_;
    std::map<QString, TargetCard*> targetCards_;
    Coalescer* relayout_ = nullptr;
};

} // namespace orvane::nodes
