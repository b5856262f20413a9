/*
 * Keeps an empty state and an editor over the same rectangle and shows one of them, depending on
 * whether the selected layer has a parameter to show. Changes to the watched project and layer
 * fields all lead to refresh, which hands the layer and parameter to the list, canvas and key bar
 * and then calls layOut. layOut takes its sizes from panelGeometry, also runs on every resize, and
 * places the key bar last because that needs the column's new width. The child widgets are made
 * once and rebound, not replaced.
 */
#include "GraphPanel.h"

#include "GraphCanvas.h"
#include "GraphKeyBar.h"
#include "GraphParamList.h"
#include "RulerView.h"
#include "timeline/rules/TimelineLayout.h"

#include "editor/Icons.h"
#include "editor/PanelWidgets.h"
#include "editor/Theme.h"
#include "editor/Watch.h"
#include "editor/WindowTabbing.h"
#include "model/Numeric.h"
#include "model/ProjectModel.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

namespace orvane {

using namespace curves;

namespace {

constexpr int kEmptyIconSize = 22;

QWidget* makeEmptyState(QWidget* parent) {
    auto* w = new QWidget(parent);
    auto* stack = new QVBoxLayout(w);
    // Equal stretches above and below keep the icon and the two texts centred vertically.
    stack->setSpacing(6);
    stack->addStretch(1);
    auto* mark = new QLabel(w);
    mark->setPixmap(icons::tinted(kCurveSymbol, theme::secondaryText(), kEmptyIconSize)
                        .pixmap(kEmptyIconSize, kEmptyIconSize));
    mark->setAlignment(Qt::AlignCenter);
    stack->addWidget(mark);
    auto* title = new QLabel(kEmptyTitle, w);
    title->setTextFormat(Qt::PlainText);
    title->setFont(theme::font(theme::TextStyle::headline));
    title->setAlignment(Qt::AlignCenter);
    stack->addWidget(title);
    auto* hint = secondaryLabel(kEmptyHint, w);
    hint->setFont(theme::font(theme::TextStyle::callout));
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    stack->addWidget(hint);
    stack->addStretch(1);
    return w;
}

QScrollArea* makeScroll(QWidget* parent) {
    auto* s = new QScrollArea(parent);
    s->setFrameShape(QFrame::NoFrame);
    // The viewport is a widget of its own with its own background fill, so it is switched off
    // there as well as on the area.
    s->viewport()->setAutoFillBackground(false);
    s->setAutoFillBackground(false);
    return s;
}

} // namespace

GraphPanel::GraphPanel(ProjectModel& project, QWidget* parent) : QWidget(parent), project_(project) {
    empty_ = makeEmptyState(this);
    editor_ = new QWidget(this);

    listScroll_ = makeScroll(editor_);
    listScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    listScroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The list takes the viewport's width, and scrolls once the minimum height it sets for itself
    // exceeds the viewport's height.
    listScroll_->setWidgetResizable(true);
    list_ = new GraphParamList(project_);
    listScroll_->setWidget(list_);

    column_ = makeScroll(editor_);
    column_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    column_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content keeps the size layOut gives it, and scrolls sideways when that is wider than the
    // column.
    column_->setWidgetResizable(false);
    // Made without a parent: setWidget below hands it to the scroll area, which then owns it
    // together with the ruler and canvas inside it.
    content_ = new QWidget;
    ruler_ = new RulerView(project_, content_);
    // The null layer, the parameter and the scale of 100 are only starting values; refresh and
    // layOut set the real ones.
    canvas_ = new GraphCanvas(project_, QUuid(), Param::posX, 100, content_);
    column_->setWidget(content_);
    // A child of the column itself, not of its scrolled content: it stays put while the
    // plot scrolls under it.
    keyBar_ = new GraphKeyBar(project_, column_);
    // By Tab the plot comes first, where a key is chosen, then the bar that edits it.
    markFloatingTabGroup(keyBar_);

    watch(this, project_,
          {ProjectModel::Field::layers, ProjectModel::Field::selectedID, ProjectModel::Field::graphParam,
           ProjectModel::Field::selectedKey, ProjectModel::Field::duration, ProjectModel::Field::timelineZoom},
          [this] { refresh(); });
    // The selected layer, whichever object holds it now.
    new LayerWatch(this, project_, std::nullopt,
                   {LayerModel::Field::tracks, LayerModel::Field::loopModes, LayerModel::Field::mode,
                    LayerModel::Field::name},
                   [this] { refresh(); });
    // Fills the panel once at the start, without waiting for a watched field to change.
    refresh();
}

// isHidden reads the widget's own flag, so the answer holds even before the panel is on screen,
// when isVisible would be false for both states.
bool GraphPanel::showsEmptyState() const { return !empty_->isHidden(); }

void GraphPanel::refresh() {
    const LayerModel* layer = project_.selectedLayer();
    shown_ = layer ? curves::shownParam(project_, *layer) : std::nullopt;
    empty_->setVisible(!shown_);
    editor_->setVisible(shown_.has_value());
    if (!shown_) {
        keyBar_->showKeyOf(QUuid(), Param::posX); // hides it
        canvas_->setLayer(QUuid());
        return;
    }
    list_->setRows(*layer, shown_);
    canvas_->setLayer(layer->id());
    canvas_->setParam(*shown_);
    // Must come before layOut: the bar's width depends on whether this key has handle fields, and
    // placeKeyBar reads that width.
    keyBar_->showKeyOf(layer->id(), *shown_);
    layOut();
}

// Takes the scroll bar's height from its size hint, as layOut does, so the minimum is the same
// whether or not the scroll bar is showing.
QSize GraphPanel::minimumSizeHint() const {
    const int hbar = column_->horizontalScrollBar()->sizeHint().height();
    return {widgetLength(kParamListWidth + kLeastColumnWidth),
            widgetLength(leastPanelHeight(keyBar_->sizeHint().height(), hbar))};
}

void GraphPanel::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    layOut();
}

void GraphPanel::layOut() {
    const QRect all = rect();
    empty_->setGeometry(all);
    editor_->setGeometry(all);
    const int hbar = column_->horizontalScrollBar()->sizeHint().height();
    // The bar's height does not change with the key it shows: the plot keeps its room
    // whether or not a key is picked, so picking one never rescales the curve.
    geometry_ = panelGeometry(width(), height(), project_.duration(), project_.timelineZoom(), hbar,
                              keyBar_->sizeHint().height());

    const int listW = widgetLength(kParamListWidth);
    const int columnW = widgetLength(geometry_.columnWidth);
    listScroll_->setGeometry(0, 0, listW, height());
    column_->setGeometry(listW, 0, columnW, height());

    const int contentW = widgetLength(geometry_.contentWidth);
    const int canvasH = widgetLength(geometry_.canvasHeight);
    // The canvas starts at 0 but draws time 0 at the inset, which is where the ruler's left edge
    // lies; with the same pps on both, their times line up. With an inset of 8 and a contentW of
    // 600, the ruler spans 8 to 608 and the canvas 0 to 608.
    const int inset = widgetLength(kLeadingInset);
    ruler_->setPps(geometry_.pps);
    canvas_->setPps(geometry_.pps);
    canvas_->setPlotInsets(inset, geometry_.plotTop);
    ruler_->setGeometry(inset, 0, contentW, widgetLength(kRulerHeight));
    canvas_->setGeometry(0, widgetLength(kRulerHeight), inset + contentW, canvasH);
    content_->resize(inset + contentW, widgetLength(kRulerHeight) + canvasH);
    placeKeyBar();
}

// Works in the column's coordinates, so the bar's place depends on the visible width and not on
// the scroll position. Raising it keeps it above the viewport, its sibling.
void GraphPanel::placeKeyBar() {
    const QSize bar = keyBar_->sizeHint();
    const QPointF at = keyBarOrigin(column_->width(), bar.width());
    keyBar_->setGeometry(QRect(QPoint(saturatingRound<int>(at.x()), saturatingRound<int>(at.y())), bar));
    keyBar_->raise();
}

} // namespace orvane
