// Keys, eases, loop modes, the key clipboard, Bezier timing, guides, stamps, colours,
// comet, dissolve and the layer transform, on scratch layers and projects.
#include "Groups.h"

#include "document/SVGLoader.h"
#include "model/AtomicWrite.h"
#include "model/Engine.h"
#include "model/Guides.h"
#include "model/Numeric.h"
#include "model/Presets.h"
#include "model/ProjectModel.h"
#include "render/Frame.h"
#include "render/Placement.h"

#include <algorithm>
#include <cmath>

namespace orvane::SelfTest {

namespace {

using LayerPtr = std::shared_ptr<LayerModel>;

// Each layer gets an id of its own and otherwise starts from the defaults, which the expected
// numbers below build on, such as an R0 of 80.
LayerPtr newLayer() { return std::make_shared<LayerModel>(QUuid::createUuid()); }

// The key at `i` of a parameter's track; none when the track or the key is missing.
const Keyframe* keyAt(const LayerModel& layer, Param p, std::size_t i) {
    // The pointer leads into the layer's own track, so look the key up again after any edit that
    // may rebuild or reorder it.
    const KeyTrack* t = layer.track(p);
    return t && i < t->size() ? &(*t)[i] : nullptr;
}

std::size_t keyCount(const LayerModel& layer, Param p) {
    const KeyTrack* t = layer.track(p);
    return t ? t->size() : 0;
}

// Also true for a curve without points, which is why callers test the size as well.
bool allFinite(const Curve& c) {
    return std::all_of(c.pts->begin(), c.pts->end(),
                       [](const Point& q) { return std::isfinite(q.x) && std::isfinite(q.y); });
}

// The first layer frame of the project at t with its screen look; none without one.
std::optional<LayerFrame> frameOf(ProjectModel& project, double t) {
    FrameData f = FrameData::build(project, t, true);
    if (f.layers.empty()) return std::nullopt;
    return f.layers.front();
}

// The steps build on each other: each edits the track the one before left behind. At the end the
// layer has a clip from 1 to 3, a comet and a pen head, which the frame checks rely on.
void layerKeyChecks(Context& cx, const LayerPtr& a) {
    // Switching animation on at 0 makes a key from the current value, 80; the second key is 180 at
    // 2. Halfway, at 1, that gives 80 + 100 × 0.5 = 130.
    a->toggleAnimation(Param::R0, 0);
    a->setValue(Param::R0, 180, 2);
    const double v1 = a->value(Param::R0, 1);
    cx.check("keyframe linear", std::fabs(v1 - 130) < 1e-6, number(v1));

    bool ok = false;
    // A symmetric ease keeps the midpoint at 130 but starts slowly: at 0.5 a straight line would
    // give 105, so anything under 100 shows the ease at work.
    if (const Keyframe* k = keyAt(*a, Param::R0, 0)) {
        a->setEase(Param::R0, k->id, Ease::easeInOut);
        ok = std::fabs(a->value(Param::R0, 1) - 130) < 1e-6 && a->value(Param::R0, 0.5) < 100;
    }
    cx.check("ease in-out midpoint", ok);

    ok = false;
    // The ease of the first key governs the stretch up to the second, so just before 2 the value
    // must still be exactly 80.
    if (const Keyframe* k = keyAt(*a, Param::R0, 0)) {
        a->setEase(Param::R0, k->id, Ease::hold);
        ok = a->value(Param::R0, 1.9) == 80;
    }
    cx.check("hold", ok);

    ok = false;
    if (const Keyframe* k = keyAt(*a, Param::R0, 1)) {
        a->moveKey(Param::R0, k->id, 4);
        const Keyframe* moved = keyAt(*a, Param::R0, 1);
        ok = moved && moved->time == 4;
    }
    cx.check("move key", ok);

    a->toggleKey(Param::R0, 1);
    cx.check("add key at playhead", keyCount(*a, Param::R0) == 3);

    // Switched off at 4, where the last key holds 180: that value has to move into the plain R0
    // before the track goes, or the layer would jump back.
    a->toggleAnimation(Param::R0, 4);
    cx.check("stop animating keeps value", a->R0() == 180 && !a->isAnimated(Param::R0), number(a->R0()));

    a->setValue(Param::phase, 720, 0);
    cx.check("typed value past slider range", a->phase() == 720);

    // The head runs from 0 to 1 over the clip: (2 - 1) / (3 - 1) = 0.5 at time 2, and it stays at
    // 0 before the clip and at 1 after it.
    a->setClipStart(1);
    a->setClipEnd(3);
    a->setComet(true);
    a->setPenHead(true);
    cx.check("head progress",
             a->head(0.5) == 0 && std::fabs(a->head(2) - 0.5) < 1e-9 && a->head(5) == 1);
}

// Expects the layer as the key checks leave it. The clip ends at 3, so the three times fall in the
// middle of the movement, 0.1 s after it and 0.5 s after it.
void frameChecks(Context& cx, const LayerPtr& a) {
    ProjectModel p;
    p.setLayers({a});
    const auto f2 = frameOf(p, 2);
    const auto f31 = frameOf(p, 3.1);
    const auto f35 = frameOf(p, 3.5);

    cx.check("comet full while moving", f2 && f2->cometFade > 0.99, f2 ? number(f2->cometFade) : QString());
    cx.check("comet fades after stop", f2 && f31 && f31->cometFade > 0 && f31->cometFade < f2->cometFade,
             f31 ? number(f31->cometFade) : QString());
    cx.check("comet gone later", f35 && f35->cometFade == 0 && f35->headAlpha == 0);

    // At 5 the dissolve from 4 to 6 is half done: the start of the drawn range has moved up from 0
    // but not yet reached the end.
    a->setDissolve(true);
    a->setOutStart(4);
    a->setOutEnd(6);
    const auto f5 = frameOf(p, 5);
    cx.check("dissolve erases from the start", f5 && f5->start < f5->end && f5->start > 0,
             f5 ? format("%d..<%d", f5->start, f5->end) : QString());

    // Offset, scale and rotation all differ from their neutral values, since undoing them in the
    // wrong order would go unnoticed with a neutral transform.
    a->setBaseValue(Param::posX, 120);
    a->setBaseValue(Param::posY, -40);
    a->setBaseValue(Param::scale, 150);
    a->setBaseValue(Param::rotation, 33);
    const LayerXf xf(a->state(0));
    const Point q = xf.invert(xf.apply(10, 20));
    cx.check("transform inverts", std::fabs(q.x - 10) < 1e-9 && std::fabs(q.y - 20) < 1e-9);
}

void guideChecks(Context& cx) {
    // Two paths, a closed rectangle and a short open stroke: the loader has to pick the rectangle.
    // More than eight points are expected, so the four corners alone would not do, and the
    // farthest point must lie at distance 1 from the origin.
    const QByteArray svg =
        "<svg xmlns=\"http://www.w3.org/2000/svg\"><path d=\"M0 0 L200 0 L200 100 L0 100 Z\"/>"
        "<path d=\"M0 0 L5 5\"/></svg>";
    const QString path = cx.file(QStringLiteral("test.svg"));
    (void)replaceFileAtomically(path, svg, nullptr);
    const auto guide = SVGLoader::loadGuide(path);
    if (!guide) {
        // Without a guide there is no curve on it to check.
        cx.check("svg import", false);
    } else {
        double far = 0;
        for (const Point& q : guide->points) far = std::max(far, std::hypot(q.x, q.y));
        cx.check("svg import", guide->closed && guide->points.size() > 8 && std::fabs(far - 1) < 1e-6,
                 format("%zu pts closed=%s", guide->points.size(), guide->closed ? "true" : "false"));

        auto g = newLayer();
        g->setGuideType(GuideType::path);
        g->setPathPoints(guide->points);
        g->setPathClosed(guide->closed);
        g->setPathSmooth(false);
        const Curve c = g->curve(g->state(0));
        cx.check("curve on svg path", c.size() > 100 && allFinite(c));
    }

    // An open, smoothed path run through twice, where the imported guide above is used with its
    // corners kept.
    auto o = newLayer();
    o->setGuideType(GuideType::path);
    o->setPathClosed(false);
    o->setPathSmooth(true);
    o->setPathPoints({{-1, 0}, {0, 0.5}, {1, 0}});
    o->setLoops(2);
    const Curve c = o->curve(o->state(0));
    cx.check("open smooth path, 2 loops", c.size() > 100 && allFinite(c));
}

void stampChecks(Context& cx) {
    auto s = newLayer();
    Presets::stamps().at(0).apply(*s);
    const Curve c = s->curve(s->state(0));
    const long long n = saturatingTrunc<long long>(s->stampCount());
    // The curve holds its stamps one after another, c.sub points each, so points times stamps must
    // give the full size. Without c.sub >= 1 an empty curve would pass as 0 = 0; the product is
    // formed in long long so that it cannot overflow an int.
    cx.check("stamp curve",
             c.sub >= 1 && static_cast<long long>(c.sub) * n == static_cast<long long>(c.size()) && allFinite(c),
             format("%lld stamps %d pts", n, c.sub));

    // The range starts three points before the end of the first stamp and stops five into the
    // third. With 100 points a stamp that is 97 to 205, and the middle run must be exactly 100 to
    // 200, so no line joins two stamps.
    const auto r = runs(c.sub - 3, 2 * c.sub + 5, c.sub);
    cx.check("stamps stay separate", r.size() == 3 && r[1] == std::pair<int, int>(c.sub, 2 * c.sub));

    // Set after the curve was checked: the kept layer takes the five-sided polygon along into the
    // save checks.
    s->setStampShape(StampShape::polygon);
    s->setStampSides(5);
    const auto o = stampOutline(StampShape::polygon, 5, 1);
    // The corner at (0, -1) must be there exactly, which a rounded outline would miss; the first
    // point comes again at the end to close the shape.
    const bool top = std::any_of(o.begin(), o.end(),
                                 [](const Point& q) { return std::fabs(q.x) < 1e-9 && std::fabs(q.y + 1) < 1e-9; });
    cx.check("polygon keeps its corners", top && !o.empty() && o.front() == o.back());
    cx.stampLayer = s;
}

void colourChecks(Context& cx) {
    auto c = newLayer();
    c->setBaseColor(Param::colorA, RGBA{1, 0, 0, 1});
    c->toggleAnimation(Param::colorA, 0);
    // Red at 0 and blue at 2 give half of each at 1, blended channel by channel.
    c->setColor(Param::colorA, RGBA{0, 0, 1, 1}, 2);
    const RGBA mid = c->color(Param::colorA, 1);
    cx.check("colour keyframes blend",
             std::fabs(mid.r - 0.5) < 1e-9 && std::fabs(mid.b - 0.5) < 1e-9 && keyCount(*c, Param::colorA) == 2);

    auto p = oneLayerProject(c);
    const auto f = frameOf(*p, 2);
    cx.check("colour reaches the frame", f && std::fabs(f->colorA.b - 1) < 0.02);
    cx.colourLayer = c;
}

// One track, 0 to 90 degrees over the first second, is read past its last key under each loop mode
// in turn.
void loopChecks(Context& cx) {
    auto r = newLayer();
    r->toggleAnimation(Param::rotation, 0);
    r->setValue(Param::rotation, 90, 1);
    cx.check("no loop holds the last key", r->value(Param::rotation, 2.5) == 90);

    // 2.5 is half a second into the third pass, so the value is 45.
    r->setLoopMode(Param::rotation, LoopMode::loop);
    const double rep = r->value(Param::rotation, 2.5);
    cx.check("repeat", std::fabs(rep - 45) < 1e-9, number(rep));

    // 1.25 is a quarter of the way back: 90 - 22.5 = 67.5.
    r->setLoopMode(Param::rotation, LoopMode::pingPong);
    const double pp = r->value(Param::rotation, 1.25);
    cx.check("back and forth", std::fabs(pp - 67.5) < 1e-9, number(pp));

    auto q = newLayer();
    const KeyTrack rotation = r->track(Param::rotation) ? *r->track(Param::rotation) : KeyTrack{};
    // The paste moves the first key to 3 and keeps the spacing, so keys at 0 and 1 arrive at 3 and
    // 4.
    q->pasteKeys(Param::scale, rotation, 3);
    std::vector<double> times;
    if (const KeyTrack* t = q->track(Param::scale))
        for (const Keyframe& k : *t) times.push_back(k.time);
    cx.check("paste keyframes at playhead",
             times == std::vector<double>{3, 4} && q->value(Param::scale, 3.5) == 45);

    // Every pass adds another 90 on top of the last: 3 × 90 = 270 at 3, and 11 × 90 = 990 at 11.
    r->setLoopMode(Param::rotation, LoopMode::continue_);
    const double c3 = r->value(Param::rotation, 3);
    cx.check("continue keeps going", std::fabs(c3 - 270) < 1e-9 && std::fabs(r->value(Param::rotation, 11) - 990) < 1e-9,
             number(c3));

    // A colour has no such running sum, so this mode must simply keep the last key's green.
    auto k = newLayer();
    k->toggleAnimation(Param::colorA, 0);
    k->setColor(Param::colorA, RGBA{0, 1, 0, 1}, 1);
    k->setLoopMode(Param::colorA, LoopMode::continue_);
    cx.check("continue holds a colour", k->color(Param::colorA, 4) == RGBA{0, 1, 0, 1});
    cx.rotationLayer = r;
}

void clipboardChecks(Context& cx) {
    ProjectModel m;
    LayerModel* p1 = m.layers().empty() ? nullptr : m.layers().front().get();
    bool pasted = false;
    if (p1) {
        p1->toggleAnimation(Param::phase, 0);
        // Replaces the value of the key just made at 0 and adds no second one; the count of three
        // after the paste depends on it.
        p1->setValue(Param::phase, 45, 0);
        p1->setValue(Param::phase, 200, 2);
        if (const Keyframe* k = keyAt(*p1, Param::phase, 1))
            m.setSelectedKey(KeyRef{p1->id(), Param::phase, k->id});
        if (const auto picked = m.pickedKey()) m.copyKeys(*picked->layer, picked->param, picked->key.id);
    }
    // The length comes first so that 6 lies inside the project when seeking.
    m.setDuration(10);
    m.seek(6);
    pasted = m.pasteKeysAtPlayhead();
    std::vector<double> times;
    if (p1)
        if (const KeyTrack* t = p1->track(Param::phase))
            for (const Keyframe& k : *t) times.push_back(k.time);
    cx.check("copy one key, paste at playhead",
             pasted && p1 && times.size() == 3 && p1->value(Param::phase, 6) == 200 && m.keyClipboard() &&
                 m.keyClipboard()->keys.size() == 1,
             numberList(times));

    // The clipboard still holds the single key of 200, and the paste now has to follow the
    // selection to the new layer.
    auto l = newLayer();
    m.appendLayer(l);
    m.setSelectedID(l->id());
    m.seek(1);
    pasted = m.pasteKeysAtPlayhead();
    cx.check("paste onto another layer", pasted && l->value(Param::phase, 1) == 200);

    m.setSelectedKey(std::nullopt);
    // This colour has no keys, so the copy must leave the earlier phase key on the clipboard and
    // not replace it with nothing.
    if (p1) m.copyKeys(*p1, Param::colorA, std::nullopt);
    cx.check("nothing copied from an empty track", m.keyClipboard() && m.keyClipboard()->param == Param::phase);
}

void bezierChecks(Context& cx) {
    // Handles are x1, y1, x2, y2. With both on the diagonal, at one and two thirds, the curve is
    // the line y = x.
    const double straight[] = {1.0 / 3.0, 1.0 / 3.0, 2.0 / 3.0, 2.0 / 3.0};
    const Bezier line = Bezier::fromList(straight);
    cx.check("bezier straight line",
             std::fabs(line.yAtX(0.3) - 0.3) < 1e-6 && std::fabs(line.yAtX(0.77) - 0.77) < 1e-6);

    const double easeIn[] = {0.55, 0.055, 0.675, 0.19};
    const double y = Bezier::fromList(easeIn).yAtX(0.5);
    cx.check("bezier ease-in close to the preset", std::fabs(y - easeApply(Ease::easeIn, 0.5)) < 0.03, number(y));

    auto w = newLayer();
    w->toggleAnimation(Param::R0, 0);
    w->setValue(Param::R0, 0, 0);
    w->setValue(Param::R0, 100, 1);
    const Keyframe* first = keyAt(*w, Param::R0, 0);
    // The id is copied out because the edits below may rebuild the track; the key is then looked
    // up afresh after each of them.
    const QUuid k = first ? first->id : QUuid();
    // The second handle reaches 1.4, so the curve rises to about 1.07 before it settles at 1: the
    // value peaks near 107, yet must be 100 at the end.
    const double handles[] = {0.2, 0, 0.3, 1.4};
    w->setHandles(Param::R0, k, handles);
    double peak = 0;
    for (int i = 0; i <= 100; ++i) {
        const double v = w->value(Param::R0, i * 0.01);
        peak = i == 0 ? v : std::max(peak, v);
    }
    first = keyAt(*w, Param::R0, 0);
    cx.check("custom curve overshoots",
             first && first->ease == Ease::custom && peak > 104 && std::fabs(w->value(Param::R0, 1) - 100) < 1e-6,
             QStringLiteral("peak ") + number(peak));

    // Choosing a preset has to clear the stored handles too, not just change the ease.
    w->setEase(Param::R0, k, Ease::easeOut);
    first = keyAt(*w, Param::R0, 0);
    cx.check("a preset replaces the custom curve", first && !first->bez && first->ease == Ease::easeOut);

    // At 0.5 the key stays ahead of the one at 1, so it is still found at index 0.
    w->setKey(Param::R0, k, 0.5, 20);
    first = keyAt(*w, Param::R0, 0);
    cx.check("move a key in time and value", first && first->time == 0.5 && w->value(Param::R0, 0.5) == 20);

    const QUuid added = w->addKey(Param::R0, 0.75);
    cx.check("add a key on the curve", !added.isNull() && keyCount(*w, Param::R0) == 3);

    const double back = easeInverse(Ease::easeInOut, easeApply(Ease::easeInOut, 0.3));
    cx.check("ease inverse", std::fabs(back - 0.3) < 1e-6);
}

} // namespace

// The first two groups share one layer and must run in this order. The stamp, colour and loop
// groups each leave a layer in the context for the save checks.
void modelChecks(Context& cx) {
    auto a = newLayer();
    layerKeyChecks(cx, a);
    frameChecks(cx, a);
    guideChecks(cx);
    stampChecks(cx);
    colourChecks(cx);
    loopChecks(cx);
    clipboardChecks(cx);
    bezierChecks(cx);
}

} // namespace orvane::SelfTest
