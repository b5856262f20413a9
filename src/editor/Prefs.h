#pragma once
// User defaults: QSettings (INI under the XDG config folder, organisation and application
// "Orvane") with an in-memory overlay that is read first. A headless run puts its values
// in the overlay and switches to memory only, so it never writes the preferences file.
// Every write signals its key, so all views showing one key follow a change.

#include <QObject>
#include <QString>
#include <QVariant>

#include <map>
#include <memory>

class QSettings;

namespace orvane {

class Prefs : public QObject {
    Q_OBJECT
public:
    static Prefs& shared();

    QVariant value(const QString& key, const QVariant& fallback = {}) const;
    double doubleValue(const QString& key, double fallback) const;
    QString stringValue(const QString& key, const QString& fallback) const;
    bool boolValue(const QString& key, bool fallback) const;

    // Writes to the settings file, or to memory only while memoryOnly() is set.
    void setValue(const QString& key, const QVariant& v);
    // A value for this process only (the headless run's "argument domain").
    void setOverlay(const QString& key, const QVariant& v);

    void setMemoryOnly(bool on) { memoryOnly_ = on; }
    bool memoryOnly() const { return memoryOnly_; }
    // Where the settings file lies (the manual names it).
    QString settingsFile() const;
    void sync();

signals:
    void changed(const QString& key);

private:
    Prefs();
    ~Prefs() override;
    QSettings& settings() const;

    std::map<QString, QVariant> overlay_;
    bool memoryOnly_ = false;
    mutable std::unique_ptr<QSettings> settings_;
};

// The stored bottom-panel height: a value that is not a finite number, or is negative,
// reads as the default 250; anything else is used as stored (only a drag clamps).
double storedTimelineHeight();

} // namespace orvane
