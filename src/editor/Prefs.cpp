/*
 * Serves reads from the in-memory overlay first and then from the INI file, with the typed readers
 * turning what value() returns into a double, string or bool. Writes go to one of the same two
 * places and then emit changed, so a listener that reads the key back gets the new value.
 */
#include "Prefs.h"

#include <QSettings>

#include <cmath>

namespace orvane {

Prefs& Prefs::shared() {
    static Prefs* prefs = new Prefs; // lives for the process; QSettings syncs on its own
    return *prefs;
}

Prefs::Prefs() = default;
Prefs::~Prefs() = default;

QSettings& Prefs::settings() const {
    // Created at first use, so a run that stays in memory does not construct it through value() or
    // setValue().
    if (!settings_)
        settings_ = std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                                QStringLiteral("Orvane"), QStringLiteral("Orvane"));
    return *settings_;
}

QString Prefs::settingsFile() const { return settings().fileName(); }

QVariant Prefs::value(const QString& key, const QVariant& fallback) const {
    if (auto it = overlay_.find(key); it != overlay_.end()) return it->second;
    if (memoryOnly_) return fallback;
    return settings().value(key, fallback);
}

double Prefs::doubleValue(const QString& key, double fallback) const {
    bool ok = false;
    // A missing key gives an invalid QVariant, which fails to convert just as the text "abc" does,
    // so both return the fallback.
    const double v = value(key).toDouble(&ok);
    return ok ? v : fallback;
}

QString Prefs::stringValue(const QString& key, const QString& fallback) const {
    const QVariant v = value(key);
    return v.isValid() ? v.toString() : fallback;
}

bool Prefs::boolValue(const QString& key, bool fallback) const {
    const QVariant v = value(key);
    if (!v.isValid()) return fallback;
    // INI files store booleans as text.
    if (v.typeId() == QMetaType::QString) return v.toString() == QLatin1String("true");
    return v.toBool();
}

void Prefs::setValue(const QString& key, const QVariant& v) {
    // A key already in the overlay must be updated there, or value() would go on returning the old
    // entry.
    if (memoryOnly_ || overlay_.count(key)) {
        overlay_[key] = v;
    } else {
        settings().setValue(key, v);
    }
    emit changed(key);
}

void Prefs::setOverlay(const QString& key, const QVariant& v) {
    overlay_[key] = v;
    emit changed(key);
}

void Prefs::sync() {
    if (settings_) settings_->sync();
}

double storedTimelineHeight() {
    const double h = Prefs::shared().doubleValue(QStringLiteral("timelineHeight"), 250);
    // For example, -5 and NaN give 250, while 0 stays 0.
    return std::isfinite(h) && h >= 0 ? h : 250;
}

} // namespace orvane
