#pragma once
// The timeline under the transport bar: the labels column and the track column side by
// side in one vertical scroll area, the track column scrolling sideways on its own. The
// rows (ruler, sound, layers, the selected layer's key rows) are rebuilt only when the
// list of rows changes; they follow their layer by id, so undo and open keep them. A layer
// row has its widgets only while it lies near the view (within a view's height of it),
// so a project of thousands of layers holds a few dozen row widgets. The marker and
// playhead lines lie over all rows, and while playing zoomed in the track column keeps
// the playhead in its middle.

#include "timeline/rules/TimelineLayout.h"

#include <QWidget>

#include <vector>

class QScrollArea;

namespace orvane {

class ProjectModel;
class TrackOverlay;
class TrackRow;

class TimelineView : public QWidget {
    Q_OBJECT
public:
    explicit TimelineView(ProjectModel& project, QWidget* parent = nullptr);

    // The scale the rows are drawn at now.
    double pps() const { return pps_; }
    const std::vector<TimelineRow>& rows() const { return rows_; }
    // Row i's widget in the track column and in the labels column; null for a layer row
    // far from the view.
    TrackRow* trackRow(std::size_t i) const { return tracks_.at(i); }
    QWidget* labelRow(std::size_t i) const { return labels_.at(i); }
    // The track content (its rows start 8 points in) and the scroll area it moves in.
    QWidget* trackContent() const { return content_; }
    QScrollArea* trackScroll() const { return hscroll_; }
    QScrollArea* verticalScroll() const { return vscroll_; }
    QWidget* labelColumn() const { return labelColumn_; }
    TrackOverlay* overlay() const { return overlay_; }

    // Brings rows and sizes up to date now (tests, benchmarks).
    void flush();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // How far above and below the view layer rows have their widgets, at least.
    static constexpr double kBuiltMargin = 400;

    void rebuildIfChanged();
    void relayout();
    // Makes the widgets of the rows near the view, drops those of layer rows far from it,
    // and places them all.
    void placeRows();
    void makeWidgets(std::size_t i);
    static void dropWidgets(TrackRow* track, QWidget* label);
    void follow();

    ProjectModel& project_;
    QScrollArea* vscroll_;
    QWidget* body_;
    QWidget* labelColumn_;
    QScrollArea* hscroll_;
    QWidget* content_;
    TrackOverlay* overlay_;
    std::vector<TimelineRow> rows_;
    std::vector<TrackRow*> tracks_;
    std::vector<QWidget*> labels_;
    double pps_ = 0;
    int layoutDepth_ = 0;
    class Coalescer* rowsWatch_ = nullptr;
    class Coalescer* layoutWatch_ = nullptr;
    class LayerWatch* selectedWatch_ = nullptr;
};

} // namespace orvane
