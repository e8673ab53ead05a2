// The animation of the progress dialog: a sheet of paper flies from one folder to another, over and
// over, while a conversion runs. Painted, so that it needs no movie file and scales with nothing.
#ifndef KLVJ_COPYANIMATION_H
#define KLVJ_COPYANIMATION_H

#include <QTimer>
#include <QWidget>

namespace klvj {

class CopyAnimation : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFrameCount = 35; // frames 0 to 34; at rest the last one (the sheet arrived)

    explicit CopyAnimation(QWidget* parent = nullptr);

    bool Active() const { return timer_.isActive(); }
    void SetActive(bool active);
    int Frame() const { return frame_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Advance();

    QTimer timer_;
    int frame_ = kFrameCount - 1;
};

} // namespace klvj

#endif
