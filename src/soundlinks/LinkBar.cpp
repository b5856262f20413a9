#include "LinkBar.h"

#include "NodePaint.h"
#include "soundlinks/rules/NodeRules.h"

#include "editor/DoubleSlider.h"
#include "editor/Icons.h"
#include "editor/NumberField.h"
#include "editor/rules/ElideText.h"
#include "editor/Theme.h"
#include "editor/Watch.h"
#include "sound/AudioLinks.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>

namespace orvane::nodes {

namespace {

// A name cut to the room the bar gives it. The link's target, "layer · Parameter", cuts
// the layer's name with "…" and keeps the parameter whole; the band's name is cut as a
// name. Only what fits is laid out: a name from a file may be megabytes long.
class CutLabel : public QLabel {
public:
    using Cut = QString (*)(const QString&, const QFont&, double);
    static constexpr double kWidestName = 320;

    CutLabel(QWidget* parent, Cut cut, const QFont& font) : QLabel(parent), cut_(cut) {
        setTextFormat(Qt::PlainText);
        setFont(font);
    }

    void setWhole(const QString& whole) {
        if (whole == whole_ && !text().isEmpty()) return;
        whole_ = whole;
        updateGeometry();
        showCut();
    }

    // Whole up to a width that leaves the bar's controls their room beside both names.
    QSize sizeHint() const override { return widthFor(cut_(whole_, font(), kWidestName)); }
    // At least "…" (for a target, "… · Parameter").
    QSize minimumSizeHint() const override { return widthFor(cut_(whole_, font(), 0)); }

protected:
    void resizeEvent(QResizeEvent* e) override {
        QLabel::resizeEvent(e);
        showCut();
    }

private:
    QSize widthFor(const QString& text) const {
        const QMargins m = contentsMargins();
        return {fontMetrics().horizontalAdvance(text) + 1 + m.left() + m.right(), QLabel::sizeHint().height()};
    }
    void showCut() {
        const QString shown = cut_(whole_, font(), contentsRect().width());
        if (shown != text()) setText(shown);
    }

    Cut cut_;
    QString whole_;
};

} // namespace

LinkBar::LinkBar(ProjectModel& project, QWidget* parent) : QFrame(parent), project_(project) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(8);
    band_ = new CutLabel(this, &elidedName, theme::font(theme::TextStyle::callout, QFont::DemiBold));
    row->addWidget(band_);
    row->addWidget(textLabel(this, QStringLiteral("\u2192"), theme::font(theme::TextStyle::callout), true));
    target_ = new CutLabel(this, &elidedTarget, theme::font(theme::TextStyle::callout));
    row->addWidget(target_);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::VLine);
    divider->setFixedHeight(16);
    row->addWidget(divider);
    row->addWidget(textLabel(this, QStringLiteral("Moves it by"), theme::font(theme::TextStyle::body), true));
    // Both write the amount of the link shown; the slider shows it clamped into the reach.
    slider_ = new DoubleSlider({-1, 1}, this);
    slider_->setFixedWidth(180);
    row->addWidget(slider_);
    connect(slider_, &DoubleSlider::moved, this, [this](double v) {
        if (link_) setLinkAmount(project_, *link_, v);
    });
    amount_ = new NumberField([this] { return link_ ? linkAmount(project_, *link_) : 0.0; },
                              [this](double v) {
                                  if (link_) setLinkAmount(project_, *link_, v);
                              },
                              60, this);
    row->addWidget(amount_);
    row->addWidget(textLabel(this, QStringLiteral("at full level"), theme::font(theme::TextStyle::caption), true));
    row->addStretch(1);
    remove_ = new QPushButton(icons::icon(QStringLiteral("trash")), QStringLiteral("Remove"), this);
    row->addWidget(remove_);
    close_ = new QToolButton(this);
    close_->setAutoRaise(true);
    close_->setIcon(icons::icon(QStringLiteral("xmark")));
    close_->setToolTip(QStringLiteral("Close the link bar (the link stays)"));
    row->addWidget(close_);

    connect(remove_, &QPushButton::clicked, this, [this] {
        if (link_) unlink(project_, *link_);
    });
    connect(close_, &QToolButton::clicked, this, [this] { project_.setSelectedLinkID(std::nullopt); });
    using F = ProjectModel::Field;
    watch(this, project_, {F::selectedLinkID, F::links, F::bands, F::layers}, [this] { refresh(); });
    refresh();
}

void LinkBar::refresh() {
    const auto& selected = project_.selectedLinkID();
    std::optional<AudioLink> shown;
    if (selected)
        for (const AudioLink& l : project_.links())
            if (l.id == *selected) {
                shown = l;
                break;
            }
    // An amount being typed belongs to the link it was typed for: it is committed to
    // that link before the bar shows another one (or none).
    const std::optional<QUuid> next = shown ? std::optional<QUuid>(shown->id) : std::nullopt;
    if (next != link_ && amount_->hasFocus()) amount_->clearFocus();
    link_ = next;
    if (!shown) {
        hide();
        return;
    }
    const double reach = linkReach(*shown);
    slider_->setRange({-reach, reach});
    slider_->setDoubleValue(linkAmount(project_, shown->id));
    amount_->refresh();
    static_cast<CutLabel*>(band_)->setWhole(linkBandName(project_, *shown));
    static_cast<CutLabel*>(target_)->setWhole(targetName(project_, *shown));
    adjustSize();
    show();
}

void LinkBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath body;
    body.addRoundedRect(QRectF(rect()), 8, 8);
    p.fillPath(body, theme::grey(0.17));
    p.setPen(QPen(theme::white(0.12), 1));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7.5, 7.5);
}

} // namespace orvane::nodes
