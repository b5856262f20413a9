#pragma once
// The sound card: the source of every band's feed wire. It names the sound file and
// shows its spectrum at the playhead, or why it cannot be played when the project names a
// sound it cannot play, or offers to add a sound when there is none. By keys, the sound's
// name is a stop, where the focus goes from "Add Audio…" once the sound is in.

#include "NodeCard.h"

class QLabel;
class QPushButton;

namespace orvane::nodes {

class SpectrumStrip;

class SoundCard : public NodeCard {
    Q_OBJECT
public:
    SoundCard(NodeCanvas& canvas, QWidget* parent);
    // Follows the project's sound (added, replaced or removed).
    void refresh();
    void playheadMoved();

    QPushButton* addAudioButton() const { return addAudio_; }
    SpectrumStrip* spectrum() const { return spectrum_; }
    QLabel* emptyLabel() const { return empty_; }
    QLabel* fileNameLabel() const { return fileName_; }
    QWidget* nameStop() const { return nameStop_; }
    QLabel* problemLabel() const { return problem_; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QLabel* empty_;
    QPushButton* addAudio_;
    QLabel* fileName_;
    QWidget* nameStop_;
    SpectrumStrip* spectrum_;
    QLabel* caption_;
    QLabel* problem_;
};

} // namespace orvane::nodes
