/*
 * Paints the layer's name above and the usage text below a stack of child widgets, one per
 * parameter. setRows gets the rows from paramRows and either updates the existing widgets or, for
 * another layer or set of parameters, builds new ones. rows_ and rowViews_ run in parallel, and
 * code that indexes one by the other relies on it. Clicks and arrow keys both end in
 * setGraphParam, but step also lights the new row itself beforehand. The height follows from the
 * row count and the wrapped footer, so it is fitted again after a rebuild or a resize.
 */
#include "GraphParamList.h"

#include "timeline/rules/TimelineLayout.h"

#include "editor/Icons.h"
#include "editor/KeyMenu.h"
#include "editor/rules/ElideText.h"
#include "editor/Theme.h"
#include "model/ProjectModel.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollArea>
#include <QPainter>

#include <cmath>

namespace orvane {

using namespace curves;

namespace {

constexpr int kRowIconSize = 9;
constexpr int kLoopIconSize = 8;
constexpr double kSpacing = 5;

QFont footerFont() { return theme::font(theme::TextStyle::caption2); }

// One row: the curve mark, the label, the loop mark; a click chooses its parameter.
class ParamRowView : public QWidget {
public:
    ParamRowView(GraphParamList& list, ProjectModel& project, const QUuid& layerId, ParamRow row)
        : QWidget(&list), list_(list), project_(project), row_(std::move(row)) {
        setToolTip(row_.tip);
        KeyMenu::attach(this, project_, layerId, row_.param);
        markStop();
    }

    // The new row must be for the same parameter, since the keyframe menu was attached for that
    // one in the constructor. An equal row returns early and causes no repaint.
    void setRow(const ParamRow& row) {
        if (row == row_) return;
        row_ = row;
        setToolTip(row_.tip);
        markStop();
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double w = width(), cy = height() / 2.0;
        if (row_.shown) p.fillRect(rect(), theme::white(0.08));
        p.drawPixmap(QPointF(kListInset, cy - kRowIconSize / 2.0),
                     list_.mark(kCurveSymbol, row_.shown ? theme::accent() : theme::secondaryText(), kRowIconSize));
        // The label gets what is left between the curve mark and this edge; a loop mark takes 8 +
        // 5 = 13 pixels from it.
        double right = w - kListInset;
        if (!row_.loop.isEmpty()) {
            right -= kLoopIconSize;
            p.drawPixmap(QPointF(right, cy - kLoopIconSize / 2.0), list_.mark(row_.loop, theme::accent(), kLoopIconSize));
            right -= kSpacing;
        }
        QColor text = row_.shown ? theme::primaryText() : theme::secondaryText();
        // An inert row ends up at half the secondary text's alpha, for instance 0.3 where that is
        // 0.6.
        if (row_.inert) text.setAlphaF(theme::secondaryText().alphaF() * 0.5f);
        const QFont label = theme::font(theme::TextStyle::caption);
        p.setFont(label);
        p.setPen(text);
        const double x = kListInset + kRowIconSize + kSpacing;
        const double lw = std::max(0.0, right - x);
        p.drawText(QRectF(x, 0, lw, height()), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(label).elidedText(row_.label, Qt::ElideRight, lw));
    }

    void keyPressEvent(QKeyEvent* e) override {
        const int step = e->key() == Qt::Key_Up ? -1 : e->key() == Qt::Key_Down ? 1 : 0;
        // Qt may report arrow keys with the keypad modifier set, as it does on macOS, so that one
        // is disregarded. With another modifier held, the key goes to the base class, which lets
        // it pass on to the parent.
        if (step == 0 || (e->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return QWidget::keyPressEvent(e);
        // Taken at either end too, so the list's scroll area does not scroll instead.
        list_.step(step);
        e->accept();
    }

    void mousePressEvent(QMouseEvent* e) override {
        // Pressing another button while the left one is held clears the flag, so the left release
        // that follows chooses nothing. Nor does a release outside the row.
        pressed_ = e->button() == Qt::LeftButton;
        if (!pressed_) QWidget::mousePressEvent(e);
    }

    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(e);
        const bool click = pressed_ && rect().contains(e->position().toPoint());
        pressed_ = false;
        // A colour row does nothing: colour keys are eased in the timeline.
        if (click && !row_.inert) project_.setGraphParam(row_.param);
    }

private:
    // The shown row is the list's one stop, reached by Tab only (a click chooses a row
    // and leaves the focus where it was).
    void markStop() { setFocusPolicy(row_.shown ? Qt::TabFocus : Qt::NoFocus); }

    GraphParamList& list_;
    ProjectModel& project_;
    ParamRow row_;
    bool pressed_ = false;
};

// The four-iterator form of std::equal also compares the lengths, so an added or removed parameter
// counts as a difference, as does a changed order.
bool sameParams(const std::vector<ParamRow>& a, const std::vector<ParamRow>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const ParamRow& x, const ParamRow& y) { return x.param == y.param; });
}

} // namespace

GraphParamList::GraphParamList(ProjectModel& project, QWidget* parent) : QWidget(parent), project_(project) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    fitHeight();
}

void GraphParamList::setRows(const LayerModel& layer, const std::optional<Param>& shown) {
    std::vector<ParamRow> rows = paramRows(layer, shown);
    // The name is painted by the list and not by a row, so a rename is handled here, before the
    // early return for unchanged rows.
    if (layer.name() != title_) {
        title_ = layer.name();
        update();
    }
    if (layer.id() == layerId_ && rows == rows_) return;
    // The rows' menus are bound to the layer and parameter: other ones make new rows.
    if (layer.id() != layerId_ || !sameParams(rows, rows_)) {
        for (QWidget* v : rowViews_) {
            // Hidden at once so the old rows do not show among the new ones; deletion waits for
            // the event loop, so a row whose own event handler led here outlives that handler.
            v->hide();
            v->deleteLater();
        }
        rowViews_.clear();
        layerId_ = layer.id();
        for (const ParamRow& row : rows) {
            auto* v = new ParamRowView(*this, project_, layerId_, row);
            // Qt does not show a child by itself when it is added to a parent that is already
            // visible.
            v->show();
            rowViews_.push_back(v);
        }
        // Stored before fitHeight, which counts rows_ to find the new height.
        rows_ = std::move(rows);
        fitHeight();
        placeRows();
        return;
    }
    // sameParams has established equal lengths and order, so the indexes match. The cast holds
    // because rowViews_ is filled with ParamRowView objects only.
    for (std::size_t i = 0; i < rows.size(); ++i) static_cast<ParamRowView*>(rowViews_[i])->setRow(rows[i]);
    rows_ = std::move(rows);
}

bool GraphParamList::step(int direction) {
    const auto to = neighbourParam(rows_, direction);
    if (!to) return false;
    // The rows show the choice at once, so a second press before the panel's refresh
    // goes on from it.
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        // With three rows lit {true, false, false} and the second as neighbour, the flags become
        // {false, true, false}. setRow also moves the Tab stop, so it is in place before the focus
        // follows.
        rows_[i].shown = rows_[i].param == *to;
        static_cast<ParamRowView*>(rowViews_[i])->setRow(rows_[i]);
    }
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (!rows_[i].shown) continue;
        rowViews_[i]->setFocus(direction < 0 ? Qt::BacktabFocusReason : Qt::TabFocusReason);
        // In sight in the list's scroll area (its viewport holds the list).
        QWidget* viewport = parentWidget();
        // If the list is not inside a scroll area the cast gives null and nothing is scrolled.
        if (auto* area = qobject_cast<QScrollArea*>(viewport ? viewport->parentWidget() : nullptr))
            area->ensureWidgetVisible(rowViews_[i], 0, 0);
    }
    // Comes last, so a setRows that follows with the same rows finds them already lit and returns
    // early.
    project_.setGraphParam(*to);
    return true;
}

// The key joins symbol, colour with alpha, and size, so an opaque red mark of size 9 ends in
// "|ffff0000|9". The reference points into the hash, where a later insertion may move entries:
// draw with it before asking for another mark.
const QPixmap& GraphParamList::mark(const QString& symbol, const QColor& tint, int size) {
    const QString key = symbol + QLatin1Char('|') + QString::number(tint.rgba(), 16) + QLatin1Char('|') +
                        QString::number(size);
    auto it = marks_.find(key);
    if (it == marks_.end()) it = marks_.insert(key, icons::tinted(symbol, tint, size).pixmap(size, size));
    return *it;
}

// Measures with the font, wrapping and side insets that paintEvent uses; if they differed, the
// footer could be cut off. The height of 1e6 leaves the text unbounded downwards. Text 40.2 high
// counts as 41, plus one inset above and one below.
double GraphParamList::footerHeight(double width) const {
    const QFontMetricsF fm(footerFont());
    const double textWidth = std::max(1.0, width - 2 * kListInset);
    const QRectF r = fm.boundingRect(QRectF(0, 0, textWidth, 1e6), Qt::TextWordWrap, kListFooter);
    return std::ceil(r.height()) + 2 * kListInset;
}

int GraphParamList::heightForWidth(int width) const {
    // The top of the row after the last one is where the rows end and the footer begins.
    return widgetLength(paramRowTop(rows_.size()) + footerHeight(width));
}

QSize GraphParamList::sizeHint() const {
    const int w = widgetLength(kParamListWidth);
    return {w, heightForWidth(w)};
}

void GraphParamList::fitHeight() {
    // In a resizing scroll area the list is never squeezed below its rows and footer.
    const int h = heightForWidth(width() > 0 ? width() : widgetLength(kParamListWidth));
    // A new minimum can resize the list, and resizeEvent comes back here; setting it only when it
    // differs ends that round trip.
    if (minimumHeight() != h) setMinimumHeight(h);
}

void GraphParamList::placeRows() {
    for (std::size_t i = 0; i < rowViews_.size(); ++i)
        rowViews_[i]->setGeometry(0, widgetLength(paramRowTop(i)), width(), widgetLength(kRowHeight));
    // The footer moves with the number of rows and wraps by the width, so the list itself is
    // repainted too.
    update();
}

void GraphParamList::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    fitHeight();
    placeRows();
}

void GraphParamList::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const double textW = std::max(0.0, width() - 2 * kListInset);

    // Header: the layer's name, one line.
    const QFont header = theme::font(theme::TextStyle::caption, QFont::DemiBold);
    p.setFont(header);
    p.setPen(theme::primaryText());
    p.drawText(QRectF(kListInset, 0, textW, kRowHeight), Qt::AlignLeft | Qt::AlignVCenter,
               elidedName(title_, header, textW));

    // Footer: how the canvas is used, wrapped.
    p.setFont(footerFont());
    p.setPen(theme::secondaryText());
    p.drawText(QRectF(kListInset, paramRowTop(rows_.size()) + kListInset, textW, 1e6),
               Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, kListFooter);
}

} // namespace orvane
